#include "codebase/engine/KeyExpression.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>

#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"

namespace xbase {

namespace {

enum class Op {
    FieldRef, Str, Substr, Upper, Ascend, Descend, Recno, Deleted, Bitval,
    Concat, Add, Subtract, Negate, Compare, Not, And, Or, Text, Number, Logical
};
enum class Kind { Text, Integer, Double, Logical };
enum class Relation { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

struct Value {
    Kind kind = Kind::Text;
    std::string text;
    double number = 0;
    bool logical = false;
};

bool IsNumeric(Kind kind) {
    return kind == Kind::Integer || kind == Kind::Double;
}

double ParseNumericText(const uint8_t* p, size_t n) {
    size_t i = 0;
    while (i < n && (p[i] == ' ' || p[i] == 0)) {
        ++i;
    }
    bool negative = false;
    if (i < n && (p[i] == '-' || p[i] == '+')) {
        negative = p[i] == '-';
        ++i;
    }
    double value = 0;
    for (; i < n && std::isdigit(p[i]); ++i) {
        value = value * 10 + (p[i] - '0');
    }
    if (i < n && p[i] == '.') {
        double scale = 0.1;
        for (++i; i < n && std::isdigit(p[i]); ++i) {
            value += (p[i] - '0') * scale;
            scale /= 10;
        }
    }
    return negative ? -value : value;
}

void AppendNumberKey(const Value& value, std::string& out) {
    if (value.kind == Kind::Integer) {
        uint8_t bytes[4];
        StoreBe32(bytes, static_cast<uint32_t>(static_cast<int64_t>(value.number)) ^ 0x80000000u);
        out.append(reinterpret_cast<const char*>(bytes), 4);
        return;
    }
    const double d = value.number == 0 ? 0.0 : value.number;
    uint64_t bits = std::bit_cast<uint64_t>(d);
    bits = (bits >> 63) != 0 ? ~bits : bits | (1ULL << 63);
    for (int i = 7; i >= 0; --i) {
        out.push_back(static_cast<char>(bits >> (8 * i)));
    }
}

void AppendKey(const Value& value, std::string& out) {
    if (value.kind == Kind::Text) {
        out += value.text;
    } else if (value.kind == Kind::Logical) {
        out.push_back(value.logical ? 'T' : 'F');
    } else {
        AppendNumberKey(value, out);
    }
}

std::string FormatStr(double value, int length, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%*.*f", length, decimals, value);
    std::string text = buffer;
    if (static_cast<int>(text.size()) > length) {
        return std::string(static_cast<size_t>(length), '*');
    }
    return text;
}

// Byte order, the shorter text blank-padded.
int CompareTexts(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    const int c = std::memcmp(a.data(), b.data(), common);
    if (c != 0) {
        return c;
    }
    const std::string& longer = a.size() > b.size() ? a : b;
    for (size_t i = common; i < longer.size(); ++i) {
        const auto byte = static_cast<unsigned char>(longer[i]);
        if (byte != ' ') {
            const int sign = byte < ' ' ? -1 : 1;
            return &longer == &a ? sign : -sign;
        }
    }
    return 0;
}

bool Holds(Relation relation, int order) {
    switch (relation) {
    case Relation::Equal:
        return order == 0;
    case Relation::NotEqual:
        return order != 0;
    case Relation::Less:
        return order < 0;
    case Relation::LessOrEqual:
        return order <= 0;
    case Relation::Greater:
        return order > 0;
    case Relation::GreaterOrEqual:
        return order >= 0;
    }
    return false;
}

}  // namespace

struct KeyExpression::Node {
    Op op = Op::Text;
    Kind kind = Kind::Text;
    const Field* field = nullptr;
    int a = 0;
    int b = 0;
    Relation relation = Relation::Equal;
    std::string text;
    double number = 0;
    std::vector<std::unique_ptr<Node>> args;

    void Evaluate(const uint8_t* record, uint32_t recno, Value& out) const {
        switch (op) {
        case Op::FieldRef: {
            const uint8_t* p = record + field->offset;
            out.kind = kind;
            switch (field->type) {
            case 'I':
                out.number = static_cast<int32_t>(LoadLe32(p));
                break;
            case 'B':
                out.number = std::bit_cast<double>(LoadLe64(p));
                break;
            case 'N':
            case 'F':
                out.number = ParseNumericText(p, field->width);
                break;
            default:
                out.text.assign(reinterpret_cast<const char*>(p), field->width);
            }
            return;
        }
        case Op::Str: {
            Value v;
            args[0]->Evaluate(record, recno, v);
            out.kind = Kind::Text;
            out.text = FormatStr(v.number, a, b);
            return;
        }
        case Op::Substr: {
            Value v;
            args[0]->Evaluate(record, recno, v);
            out.kind = Kind::Text;
            const size_t start = static_cast<size_t>(a - 1);
            out.text = start < v.text.size() ? v.text.substr(start, static_cast<size_t>(b)) : std::string();
            out.text.resize(static_cast<size_t>(b), ' ');
            return;
        }
        case Op::Upper:
            args[0]->Evaluate(record, recno, out);
            for (char& c : out.text) {
                if (c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 'a' + 'A');
                }
            }
            return;
        case Op::Ascend:
        case Op::Descend: {
            Value v;
            args[0]->Evaluate(record, recno, v);
            out.kind = Kind::Text;
            out.text.clear();
            AppendKey(v, out.text);
            if (op == Op::Descend) {
                for (char& c : out.text) {
                    c = static_cast<char>(~c);
                }
            }
            return;
        }
        case Op::Recno:
            out.kind = Kind::Integer;
            out.number = recno;
            return;
        case Op::Deleted:
            out.kind = Kind::Logical;
            out.logical = record[0] == '*';
            return;
        case Op::Bitval: {
            Value v;
            args[0]->Evaluate(record, recno, v);
            // Two's complement of the integer part, so negative flag words work
            // too; a value beyond 64-bit integers (or not a number) has no bits.
            const double whole = std::trunc(v.number);
            const auto bits = std::fabs(whole) < 9.2e18 ? static_cast<uint64_t>(static_cast<int64_t>(whole)) : 0;
            out.kind = Kind::Integer;
            out.number = static_cast<double>((bits >> a) & 1u);
            return;
        }
        case Op::Concat: {
            out.kind = Kind::Text;
            std::string text;
            Value v;
            for (const auto& arg : args) {
                arg->Evaluate(record, recno, v);
                text += v.text;
            }
            out.text = std::move(text);
            return;
        }
        case Op::Add:
        case Op::Subtract: {
            Value left;
            Value right;
            args[0]->Evaluate(record, recno, left);
            args[1]->Evaluate(record, recno, right);
            out.kind = kind;
            out.number = op == Op::Add ? left.number + right.number : left.number - right.number;
            return;
        }
        case Op::Negate:
            args[0]->Evaluate(record, recno, out);
            out.kind = kind;
            out.number = -out.number;
            return;
        case Op::Compare: {
            Value left;
            Value right;
            args[0]->Evaluate(record, recno, left);
            args[1]->Evaluate(record, recno, right);
            int order = 0;
            if (left.kind == Kind::Text) {
                order = CompareTexts(left.text, right.text);
            } else {
                order = left.number < right.number ? -1 : (left.number > right.number ? 1 : 0);
            }
            out.kind = Kind::Logical;
            out.logical = Holds(relation, order);
            return;
        }
        case Op::Not:
            args[0]->Evaluate(record, recno, out);
            out.logical = !out.logical;
            return;
        case Op::And:
        case Op::Or: {
            Value v;
            out.kind = Kind::Logical;
            out.logical = op == Op::And;
            for (const auto& arg : args) {
                arg->Evaluate(record, recno, v);
                if (v.logical != out.logical) {
                    out.logical = v.logical;
                    return;
                }
            }
            return;
        }
        case Op::Text:
            out.kind = Kind::Text;
            out.text = text;
            return;
        case Op::Number:
            out.kind = Kind::Double;
            out.number = number;
            return;
        case Op::Logical:
            out.kind = Kind::Logical;
            out.logical = number != 0;
            return;
        }
    }
};

namespace {

using Node = KeyExpression::Node;

class Parser {
public:
    Parser(const std::string& text, const std::vector<Field>& fields) : m_text(text), m_fields(fields) {}

    std::unique_ptr<Node> ParseAll() {
        auto node = ParseOr();
        SkipBlanks();
        if (m_position != m_text.size()) {
            Error("unexpected \"" + m_text.substr(m_position) + "\"");
        }
        return node;
    }

private:
    [[noreturn]] void Error(const std::string& what) const { Fail(ErrorCode::BadExpression, "\"" + m_text + "\": " + what); }

    void SkipBlanks() {
        while (m_position < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_position]))) {
            ++m_position;
        }
    }

    bool Peek(const char* word) {
        SkipBlanks();
        const size_t n = std::strlen(word);
        return m_text.size() - m_position >= n && strncasecmp(m_text.c_str() + m_position, word, n) == 0;
    }

    bool Accept(const char* word) {
        if (!Peek(word)) {
            return false;
        }
        m_position += std::strlen(word);
        return true;
    }

    void Expect(const char* word) {
        if (!Accept(word)) {
            Error(std::string("\"") + word + "\" expected");
        }
    }

    static std::unique_ptr<Node> Make(Op op, Kind kind) {
        auto node = std::make_unique<Node>();
        node->op = op;
        node->kind = kind;
        return node;
    }

    void RequireLogical(const Node& node) const {
        if (node.kind != Kind::Logical) {
            Error("a condition is expected");
        }
    }

    std::unique_ptr<Node> ParseOr() {
        auto left = ParseAnd();
        if (!Accept(".OR.")) {
            return left;
        }
        auto node = Make(Op::Or, Kind::Logical);
        RequireLogical(*left);
        node->args.push_back(std::move(left));
        do {
            auto right = ParseAnd();
            RequireLogical(*right);
            node->args.push_back(std::move(right));
        } while (Accept(".OR."));
        return node;
    }

    std::unique_ptr<Node> ParseAnd() {
        auto left = ParseNot();
        if (!Accept(".AND.")) {
            return left;
        }
        auto node = Make(Op::And, Kind::Logical);
        RequireLogical(*left);
        node->args.push_back(std::move(left));
        do {
            auto right = ParseNot();
            RequireLogical(*right);
            node->args.push_back(std::move(right));
        } while (Accept(".AND."));
        return node;
    }

    // Bounds the recursion of nested parentheses, functions and prefixes,
    // so a hostile index file cannot exhaust the stack.
    class Nesting {
    public:
        explicit Nesting(Parser& parser) : m_parser(parser) {
            if (++m_parser.m_depth > kMaxDepth) {
                m_parser.Error("nested too deeply");
            }
        }
        ~Nesting() { --m_parser.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        static constexpr int kMaxDepth = 100;
        Parser& m_parser;
    };

    std::unique_ptr<Node> ParseNot() {
        const Nesting nesting(*this);
        if (Accept(".NOT.") || (!Peek("!=") && Accept("!"))) {
            auto operand = ParseNot();
            RequireLogical(*operand);
            auto node = Make(Op::Not, Kind::Logical);
            node->args.push_back(std::move(operand));
            return node;
        }
        return ParseComparison();
    }

    bool AcceptRelation(Relation& relation) {
        // Longer operators first, so "<=" is not read as "<".
        static const struct {
            const char* text;
            Relation relation;
        } kOperators[] = {
            {"==", Relation::Equal},         {"<>", Relation::NotEqual}, {"!=", Relation::NotEqual},
            {"<=", Relation::LessOrEqual},   {">=", Relation::GreaterOrEqual}, {"=", Relation::Equal},
            {"#", Relation::NotEqual},       {"<", Relation::Less},      {">", Relation::Greater},
        };
        for (const auto& candidate : kOperators) {
            if (Accept(candidate.text)) {
                relation = candidate.relation;
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<Node> ParseComparison() {
        auto left = ParseSum();
        Relation relation = Relation::Equal;
        if (!AcceptRelation(relation)) {
            return left;
        }
        auto right = ParseSum();
        const bool numbers = IsNumeric(left->kind) && IsNumeric(right->kind);
        const bool texts = left->kind == Kind::Text && right->kind == Kind::Text;
        if (!numbers && !texts) {
            Error("a comparison needs two numbers or two texts");
        }
        auto node = Make(Op::Compare, Kind::Logical);
        node->relation = relation;
        node->args.push_back(std::move(left));
        node->args.push_back(std::move(right));
        if (AcceptRelation(relation)) {
            Error("comparisons cannot be chained");
        }
        return node;
    }

    // "+" joins texts or adds numbers, "-" subtracts numbers; left to right.
    std::unique_ptr<Node> ParseSum() {
        auto left = ParsePrimary();
        for (;;) {
            const bool plus = Accept("+");
            if (!plus && !Accept("-")) {
                return left;
            }
            auto right = ParsePrimary();
            if (left->kind == Kind::Logical || right->kind == Kind::Logical) {
                Error("a condition cannot be part of a key");
            }
            if (IsNumeric(left->kind) && IsNumeric(right->kind)) {
                const Kind kind =
                    left->kind == Kind::Integer && right->kind == Kind::Integer ? Kind::Integer : Kind::Double;
                auto node = Make(plus ? Op::Add : Op::Subtract, kind);
                node->args.push_back(std::move(left));
                node->args.push_back(std::move(right));
                left = std::move(node);
            } else if (left->kind == Kind::Text && right->kind == Kind::Text) {
                if (!plus) {
                    Error("\"-\" needs two numbers");
                }
                if (left->op != Op::Concat) {
                    auto node = Make(Op::Concat, Kind::Text);
                    node->args.push_back(std::move(left));
                    left = std::move(node);
                }
                left->args.push_back(std::move(right));
            } else {
                Error("a text and a number cannot be joined; turn the number into a text with STR() or ASCEND()");
            }
        }
    }

    int ParseInteger() {
        SkipBlanks();
        const size_t start = m_position;
        while (m_position < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_position]))) {
            ++m_position;
        }
        if (start == m_position || m_position - start > 6) {
            Error("a number is expected");
        }
        return std::stoi(m_text.substr(start, m_position - start));
    }

    std::unique_ptr<Node> ParseNumber() {
        const size_t start = m_position;
        while (m_position < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_position]))) {
            ++m_position;
        }
        if (m_position < m_text.size() && m_text[m_position] == '.' && m_position + 1 < m_text.size() &&
            std::isdigit(static_cast<unsigned char>(m_text[m_position + 1]))) {
            ++m_position;
            while (m_position < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[m_position]))) {
                ++m_position;
            }
        }
        if (m_position - start > 18) {
            Error("the number " + m_text.substr(start, m_position - start) + " is too long");
        }
        auto node = Make(Op::Number, Kind::Double);
        node->number = std::strtod(m_text.substr(start, m_position - start).c_str(), nullptr);
        return node;
    }

    std::unique_ptr<Node> ParseArgument(bool text, const char* function) {
        auto node = ParseSum();
        if (text && node->kind != Kind::Text) {
            Error(std::string(function) + "() needs a text argument");
        }
        if (!text && !IsNumeric(node->kind)) {
            Error(std::string(function) + "() needs a numeric argument");
        }
        return node;
    }

    std::unique_ptr<Node> ParseFunction(const std::string& name) {
        std::unique_ptr<Node> node;
        if (name == "STR") {
            node = Make(Op::Str, Kind::Text);
            node->args.push_back(ParseArgument(false, "STR"));
            node->a = 10;
            if (Accept(",")) {
                node->a = ParseInteger();
                if (Accept(",")) {
                    node->b = ParseInteger();
                }
            }
            if (node->a < 1 || node->a > 20 || node->b > node->a) {
                Error("invalid STR length or decimals");
            }
        } else if (name == "SUBSTR") {
            node = Make(Op::Substr, Kind::Text);
            node->args.push_back(ParseArgument(true, "SUBSTR"));
            Expect(",");
            node->a = ParseInteger();
            Expect(",");
            node->b = ParseInteger();
            if (node->a < 1 || node->b < 1 || node->b > 240) {
                Error("invalid SUBSTR start or length");
            }
        } else if (name == "UPPER") {
            node = Make(Op::Upper, Kind::Text);
            node->args.push_back(ParseArgument(true, "UPPER"));
        } else if (name == "ASCEND" || name == "DESCEND") {
            node = Make(name == "ASCEND" ? Op::Ascend : Op::Descend, Kind::Text);
            auto argument = ParseSum();
            if (argument->kind == Kind::Logical) {
                Error(name + "() of a condition is not supported");
            }
            node->args.push_back(std::move(argument));
        } else if (name == "BITVAL") {
            node = Make(Op::Bitval, Kind::Integer);
            node->args.push_back(ParseArgument(false, "BITVAL"));
            Expect(",");
            node->a = ParseInteger();
            if (node->a > 31) {
                Error("BITVAL() takes a bit number from 0 to 31");
            }
        } else if (name == "RECNO") {
            node = Make(Op::Recno, Kind::Integer);
        } else if (name == "DELETED") {
            node = Make(Op::Deleted, Kind::Logical);
        } else {
            Error("unknown function " + name + "()");
        }
        Expect(")");
        return node;
    }

    std::unique_ptr<Node> ParsePrimary() {
        const Nesting nesting(*this);
        SkipBlanks();
        if (m_position >= m_text.size()) {
            Error("unexpected end");
        }
        const char c = m_text[m_position];
        if (c == '(') {
            ++m_position;
            auto node = ParseOr();
            Expect(")");
            return node;
        }
        if (c == '\'' || c == '"') {
            const size_t end = m_text.find(c, m_position + 1);
            if (end == std::string::npos) {
                Error("unterminated text");
            }
            auto node = Make(Op::Text, Kind::Text);
            node->text = m_text.substr(m_position + 1, end - m_position - 1);
            m_position = end + 1;
            return node;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            return ParseNumber();
        }
        if (c == '-') {
            ++m_position;
            auto operand = ParsePrimary();
            if (!IsNumeric(operand->kind)) {
                Error("\"-\" needs a number");
            }
            auto node = Make(Op::Negate, operand->kind);
            node->args.push_back(std::move(operand));
            return node;
        }
        if (Accept(".T.") || Accept(".F.")) {
            auto node = Make(Op::Logical, Kind::Logical);
            node->number = std::toupper(static_cast<unsigned char>(m_text[m_position - 2])) == 'T' ? 1 : 0;
            return node;
        }
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != '_') {
            Error(std::string("unexpected character '") + c + "'");
        }
        const size_t start = m_position;
        while (m_position < m_text.size() &&
               (std::isalnum(static_cast<unsigned char>(m_text[m_position])) || m_text[m_position] == '_')) {
            ++m_position;
        }
        std::string name = m_text.substr(start, m_position - start);
        for (char& ch : name) {
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        if (Accept("(")) {
            return ParseFunction(name);
        }
        for (const Field& field : m_fields) {
            if (strcasecmp(field.name.c_str(), name.c_str()) == 0) {
                if (field.type == 'M') {
                    Error("memo field " + field.name + " cannot be part of a key");
                }
                Kind kind = Kind::Text;
                if (field.type == 'I') {
                    kind = Kind::Integer;
                } else if (field.type == 'B' || field.type == 'N' || field.type == 'F') {
                    kind = Kind::Double;
                }
                auto node = Make(Op::FieldRef, kind);
                node->field = &field;
                return node;
            }
        }
        Error("unknown field " + name);
    }

    const std::string& m_text;
    const std::vector<Field>& m_fields;
    size_t m_position = 0;
    int m_depth = 0;
};

}  // namespace

KeyExpression::KeyExpression() = default;
KeyExpression::~KeyExpression() = default;
KeyExpression::KeyExpression(KeyExpression&&) noexcept = default;
KeyExpression& KeyExpression::operator=(KeyExpression&&) noexcept = default;

KeyExpression KeyExpression::Parse(const std::string& text, const std::vector<Field>& fields) {
    KeyExpression expression;
    expression.m_text = text;
    Parser parser(expression.m_text, fields);
    expression.m_root = parser.ParseAll();
    return expression;
}

bool KeyExpression::IsLogical() const {
    return m_root && m_root->kind == Kind::Logical;
}

bool KeyExpression::IsCharacter() const {
    if (!m_root) {
        return true;
    }
    if (IsNumeric(m_root->kind)) {
        return false;
    }
    if ((m_root->op == Op::Ascend || m_root->op == Op::Descend) && m_root->args[0]->kind != Kind::Text) {
        return false;
    }
    return true;
}

void KeyExpression::EvaluateKey(const uint8_t* record, uint32_t recno, std::string& out) const {
    out.clear();
    Value value;
    m_root->Evaluate(record, recno, value);
    AppendKey(value, out);
}

bool KeyExpression::EvaluateCondition(const uint8_t* record, uint32_t recno) const {
    Value value;
    m_root->Evaluate(record, recno, value);
    return value.logical;
}

}  // namespace xbase
