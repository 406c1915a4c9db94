#include "db/BufferedResultSet.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "db/DbExceptions.h"

namespace db {

namespace {

bool ParseInteger(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(begin, &end, 10);
    if (errno != 0 || end != begin + text.size() || text[0] == ' ') return false;
    value = parsed;
    return true;
}

bool ParseDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(begin, &end);
    if (errno != 0 || end != begin + text.size()) return false;
    value = parsed;
    return true;
}

std::string DoubleText(double value) {
    std::ostringstream stream;
    stream.precision(17);
    stream << value;
    return stream.str();
}

}  // namespace

BufferedResultSet::BufferedResultSet(size_t columnCount, std::string queryText)
    : m_columnCount(columnCount), m_queryText(std::move(queryText)) {}

bool BufferedResultSet::Next() {
    if (m_finished) return false;
    if (m_row < RowCount()) {
        ++m_row;
        return true;
    }
    m_finished = true;
    return false;
}

const Cell& BufferedResultSet::At(int32_t column) const {
    if (m_row == 0 || m_finished) {
        throw DbException("The result set has no current row", m_queryText);
    }
    if (column < 0 || static_cast<size_t>(column) >= m_columnCount) {
        throw DbException("Column index " + std::to_string(column) + " is out of range", m_queryText);
    }
    return m_cells[(m_row - 1) * m_columnCount + static_cast<size_t>(column)];
}

void BufferedResultSet::ThrowNotConvertible(int32_t column, const char* type) const {
    throw DbException("The value of column " + std::to_string(column) + " is not " + type,
                      m_queryText);
}

OptionalValue<std::string> BufferedResultSet::GetString(int32_t column) const {
    const Cell& cell = At(column);
    switch (cell.storage) {
        case Cell::Null: return {};
        case Cell::Integer: return std::to_string(cell.integer);
        case Cell::Double: return DoubleText(cell.real);
        case Cell::Bytes: return cell.bytes;
    }
    return {};
}

OptionalValue<Bytes> BufferedResultSet::GetBlob(int32_t column) const {
    const OptionalValue<std::string> text = GetString(column);
    if (!text.IsPresent()) return {};
    return db::Bytes(text.Value().begin(), text.Value().end());
}

OptionalValue<int64_t> BufferedResultSet::GetInt64(int32_t column) const {
    const Cell& cell = At(column);
    switch (cell.storage) {
        case Cell::Null: return {};
        case Cell::Integer: return cell.integer;
        case Cell::Double:
            if (std::trunc(cell.real) == cell.real && cell.real >= -9.2233720368547758e18 &&
                cell.real < 9.2233720368547758e18) {
                return static_cast<int64_t>(cell.real);
            }
            break;
        case Cell::Bytes: {
            int64_t value = 0;
            if (ParseInteger(cell.bytes, value)) return value;
            break;
        }
    }
    ThrowNotConvertible(column, "a 64-bit integer");
}

OptionalValue<int32_t> BufferedResultSet::GetInt32(int32_t column) const {
    const OptionalValue<int64_t> value = GetInt64(column);
    if (!value.IsPresent()) return {};
    if (value.Value() < std::numeric_limits<int32_t>::min() ||
        value.Value() > std::numeric_limits<int32_t>::max()) {
        ThrowNotConvertible(column, "a 32-bit integer");
    }
    return static_cast<int32_t>(value.Value());
}

OptionalValue<double> BufferedResultSet::GetDouble(int32_t column) const {
    const Cell& cell = At(column);
    switch (cell.storage) {
        case Cell::Null: return {};
        case Cell::Integer: return static_cast<double>(cell.integer);
        case Cell::Double: return cell.real;
        case Cell::Bytes: {
            double value = 0;
            if (ParseDouble(cell.bytes, value)) return value;
            break;
        }
    }
    ThrowNotConvertible(column, "a number");
}

OptionalValue<bool> BufferedResultSet::GetBool(int32_t column) const {
    const OptionalValue<int64_t> value = GetInt64(column);
    if (!value.IsPresent()) return {};
    return value.Value() != 0;
}

std::vector<ColumnValueType> BufferedResultSet::GetColumnTypes() const {
    const size_t row = m_row == 0 ? 1 : m_row;
    if (m_finished || row > RowCount()) {
        return m_defaultTypes.empty() ? std::vector<ColumnValueType>(m_columnCount, ColumnValueType::Null)
                                      : m_defaultTypes;
    }
    std::vector<ColumnValueType> types;
    types.reserve(m_columnCount);
    for (size_t i = 0; i < m_columnCount; ++i) {
        types.push_back(m_cells[(row - 1) * m_columnCount + i].type);
    }
    return types;
}

}  // namespace db
