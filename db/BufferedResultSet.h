#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/ResultSet.h"

namespace db {

// One value of a result row as the back-end delivered it.
struct Cell {
    enum Storage { Null, Integer, Double, Bytes };
    Storage storage = Null;
    ColumnValueType type = ColumnValueType::Null;
    int64_t integer = 0;
    double real = 0;
    std::string bytes;
};

// A result set whose rows were all read when the statement ran; both
// back-ends fill one.
class BufferedResultSet : public ResultSet {
public:
    BufferedResultSet(size_t columnCount, std::string queryText);

    // Filling, by the back-end.
    Cell& AddCell() { return m_cells.emplace_back(); }
    void SetDefaultTypes(std::vector<ColumnValueType> types) { m_defaultTypes = std::move(types); }
    void SetLastInsertId(int64_t id) { m_lastInsertId = id; }
    void SetAffectedRowCount(int64_t count) { m_affectedRows = count; }
    size_t ColumnCount() const { return m_columnCount; }

    bool Next() override;
    OptionalValue<std::string> GetString(int32_t column) const override;
    OptionalValue<db::Bytes> GetBlob(int32_t column) const override;
    OptionalValue<int64_t> GetTime(int32_t column) const override { return GetInt64(column); }
    OptionalValue<int32_t> GetInt32(int32_t column) const override;
    OptionalValue<int64_t> GetInt64(int32_t column) const override;
    OptionalValue<double> GetDouble(int32_t column) const override;
    OptionalValue<bool> GetBool(int32_t column) const override;
    std::vector<ColumnValueType> GetColumnTypes() const override;
    int64_t GetLastInsertId() const override { return m_lastInsertId; }
    int64_t GetAffectedRowCount() const override { return m_affectedRows; }

private:
    size_t RowCount() const { return m_columnCount == 0 ? 0 : m_cells.size() / m_columnCount; }
    const Cell& At(int32_t column) const;
    [[noreturn]] void ThrowNotConvertible(int32_t column, const char* type) const;

    size_t m_columnCount;
    std::string m_queryText;
    std::vector<Cell> m_cells;  // row by row
    std::vector<ColumnValueType> m_defaultTypes;
    size_t m_row = 0;  // 1-based; 0 before the first Next
    bool m_finished = false;
    int64_t m_lastInsertId = 0;
    int64_t m_affectedRows = 0;
};

}  // namespace db
