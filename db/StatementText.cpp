#include "db/StatementText.h"

#include "db/DbExceptions.h"

namespace db {

namespace {

constexpr int32_t kMaxPlaceholder = 65535;

// Copies a quoted part (the opening quote at i) and returns the index after it.
size_t SkipQuoted(const std::string& text, size_t i, char close, std::string& out) {
    size_t j = i + 1;
    while (j < text.size()) {
        if (text[j] == close) {
            if (j + 1 < text.size() && text[j + 1] == close) {
                j += 2;  // doubled quote inside
                continue;
            }
            ++j;
            break;
        }
        ++j;
    }
    out.append(text, i, j - i);
    return j;
}

}  // namespace

StatementText ParseStatementText(const std::string& text) {
    StatementText result;
    result.text = text;
    result.positionalText.reserve(text.size());
    std::string& out = result.positionalText;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '`') {
            i = SkipQuoted(text, i, c, out);
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            size_t end = text.find('\n', i);
            end = end == std::string::npos ? text.size() : end;
            out.append(text, i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            size_t end = text.find("*/", i + 2);
            end = end == std::string::npos ? text.size() : end + 2;
            out.append(text, i, end - i);
            i = end;
        } else if (c == '?') {
            size_t j = i + 1;
            int64_t number = 0;
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
                number = number * 10 + (text[j] - '0');
                if (number > kMaxPlaceholder) break;
                ++j;
            }
            if (j == i + 1) {
                number = result.maxNumber + 1;
            }
            if (number < 1 || number > kMaxPlaceholder) {
                throw DbException("Invalid placeholder number in statement", text);
            }
            const auto n = static_cast<int32_t>(number);
            result.positions.push_back(n);
            result.offsets.push_back(out.size());
            if (n > result.maxNumber) result.maxNumber = n;
            if (result.used.size() <= static_cast<size_t>(n)) result.used.resize(n + 1, false);
            result.used[static_cast<size_t>(n)] = true;
            out += '?';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    result.used.resize(static_cast<size_t>(result.maxNumber) + 1, false);
    return result;
}

}  // namespace db
