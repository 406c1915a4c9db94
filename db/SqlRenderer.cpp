#include "db/SqlRenderer.h"

#include <optional>

#include "core/config/NotImplementedException.h"

namespace db {

namespace {

enum class Dialect { Sqlite, MySql, Canonical };

const char* BinaryOperatorText(int32_t op, Dialect dialect) {
    switch (op) {
        case BinaryOperator::Less: return " < ";
        case BinaryOperator::LessOrEqual: return " <= ";
        case BinaryOperator::Equal: return dialect == Dialect::Sqlite ? " == " : " = ";
        case BinaryOperator::NotEqual: return " != ";
        case BinaryOperator::Greater: return " > ";
        case BinaryOperator::GreaterOrEqual: return " >= ";
        case BinaryOperator::And: return " AND ";
        case BinaryOperator::Or: return " OR ";
        case BinaryOperator::BitAnd: return " & ";
        case BinaryOperator::BitOr: return " | ";
        case BinaryOperator::Like: return " LIKE ";
        default: return nullptr;
    }
}

// Columns whose values SQLite compares by their crc48 first, so that an
// index over crc48(column) can serve the lookup.
bool IsHashedComparison(const ConditionNode& node) {
    const auto* field = dynamic_cast<const FieldNode*>(&node);
    if (field == nullptr) return false;
    return field->Type() == FieldType::Text || field->Type() == FieldType::Blob ||
           field->Type() == FieldType::Hash;
}

class ConditionRenderer : public ConditionVisitor {
public:
    ConditionRenderer(Dialect dialect, std::string& output) : m_dialect(dialect), m_out(output) {}

    void Visit(const BinaryConditionNode& node) override {
        const char* text = BinaryOperatorText(node.Operator(), m_dialect);
        if (m_dialect == Dialect::Canonical) {
            m_out += "(";
            node.Left().Accept(*this);
            m_out += " #" + std::to_string(node.Operator()) + " ";
            node.Right().Accept(*this);
            m_out += ")";
            return;
        }
        if (text == nullptr) {
            throw NotImplementedException("Unsupported binary operator with id " +
                                          std::to_string(node.Operator()));
        }
        if (m_dialect == Dialect::Sqlite && node.Operator() == BinaryOperator::Equal &&
            (IsHashedComparison(node.Left()) || IsHashedComparison(node.Right()))) {
            m_out += "(crc48(";
            node.Left().Accept(*this);
            m_out += ") == crc48(";
            node.Right().Accept(*this);
            m_out += ") AND ";
            node.Left().Accept(*this);
            m_out += " == ";
            node.Right().Accept(*this);
            m_out += ")";
            return;
        }
        m_out += "(";
        node.Left().Accept(*this);
        m_out += text;
        node.Right().Accept(*this);
        m_out += ")";
    }

    void Visit(const UnaryConditionNode& node) override {
        if (m_dialect == Dialect::Canonical) {
            m_out += "(#" + std::to_string(node.Operator()) + " ";
            node.Child().Accept(*this);
            m_out += ")";
            return;
        }
        switch (node.Operator()) {
            case UnaryOperator::Not:
                m_out += "NOT (";
                node.Child().Accept(*this);
                m_out += ")";
                return;
            case UnaryOperator::IsNull:
                m_out += "(";
                node.Child().Accept(*this);
                m_out += " IS NULL )";
                return;
            default:
                throw NotImplementedException("Unsupported unary operator with id " +
                                              std::to_string(node.Operator()));
        }
    }

    void Visit(const FieldNode& node) override {
        m_out += node.Table();
        m_out += ".";
        m_out += node.Column();
        if (m_dialect == Dialect::Canonical) {
            m_out += ':';
            m_out += std::to_string(static_cast<int32_t>(node.Type()));
        }
    }

    void Visit(const PlaceholderNode& node) override {
        m_out += '?';
        m_out += std::to_string(node.Number());
    }

    void Visit(const IntegerNode& node) override { m_out += std::to_string(node.Value()); }

private:
    Dialect m_dialect;
    std::string& m_out;
};

std::string Join(const std::vector<std::string>& items, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += separator;
        text += items[i];
    }
    return text;
}

class QueryRenderer : public QueryVisitor {
public:
    explicit QueryRenderer(Dialect dialect) : m_dialect(dialect) {}

    void Visit(const InsertQuery& query, std::string& out) override {
        const bool mySql = m_dialect == Dialect::MySql;
        switch (m_dialect == Dialect::Canonical ? -1 : query.Mode()) {
            case -1: out += "INSERT#" + std::to_string(query.Mode()); break;
            case InsertMode::Insert: out += "INSERT"; break;
            case InsertMode::Replace: out += mySql ? "REPLACE" : "INSERT OR REPLACE"; break;
            case InsertMode::InsertOrUpdate: out += mySql ? "INSERT" : "INSERT OR REPLACE"; break;
            case InsertMode::InsertIgnore: out += mySql ? "INSERT IGNORE" : "INSERT OR IGNORE"; break;
            default: throw SpecificException<105>("Invalid insert type");
        }
        out += " INTO " + query.Table() + "(" + Join(query.Columns(), ", ") + ") VALUES (";
        std::string group;
        for (size_t i = 0; i < query.Columns().size(); ++i) {
            group += i == 0 ? "?" : ", ?";
        }
        for (int32_t row = 0; row < query.RowCount(); ++row) {
            if (row > 0) out += ",(";
            out += group;
            out += ")";
        }
        if (mySql && query.Mode() == InsertMode::InsertOrUpdate) {
            out += " ON DUPLICATE KEY UPDATE ";
            for (size_t i = 0; i < query.Columns().size(); ++i) {
                if (i > 0) out += ", ";
                out += query.Columns()[i] + "=VALUES(" + query.Columns()[i] + ")";
            }
        }
    }

    void Visit(const UpdateQuery& query, std::string& out) override {
        out += "UPDATE " + query.Table() + " SET ";
        for (size_t i = 0; i < query.Columns().size(); ++i) {
            if (i > 0) out += ", ";
            out += query.Columns()[i] + " = ?";
        }
        Where(query.Condition(), out);
    }

    void Visit(const DeleteQuery& query, std::string& out) override {
        out += "DELETE FROM " + query.Table();
        Where(query.Condition(), out);
    }

    void Visit(const SelectQuery& query, std::string& out) override {
        out += "SELECT " + Join(query.Columns(), ", ") + " FROM " + query.Table();
        Where(query.Condition(), out);
        if (!query.OrderBy().empty()) {
            out += " ORDER BY " + query.OrderBy();
        }
        if (query.Limit().IsPresent()) {
            out += " LIMIT " + std::to_string(query.Limit().Value());
        }
    }

    void Visit(const SqlTextQuery& query, std::string& out) override {
        if (m_dialect == Dialect::Canonical) out += "TEXT:";
        out += query.Text();
    }

private:
    void Where(const ConditionNode* condition, std::string& out) {
        if (condition == nullptr) return;
        out += " WHERE ";
        ConditionRenderer renderer(m_dialect, out);
        condition->Accept(renderer);
    }

    Dialect m_dialect;
};

}  // namespace

std::string RenderSql(const QueryDescription& description, Backend backend) {
    QueryRenderer renderer(backend == Backend::Sqlite ? Dialect::Sqlite : Dialect::MySql);
    std::string text;
    description.Accept(renderer, text);
    return text;
}

std::string CanonicalText(const QueryDescription& description) {
    QueryRenderer renderer(Dialect::Canonical);
    std::string text;
    description.Accept(renderer, text);
    return text;
}

}  // namespace db
