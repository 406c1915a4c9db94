#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "core/util/IForwardIterator.h"
#include "db/ResultSet.h"
#include "persistency/sql/StatementRecords.h"

// Hands out the rows of an executed select one at a time, read through the
// statement's column function. Rows are read lazily: a connection lost while
// reading reaches the caller of Next unretried. Must not outlive the
// connection.
template <typename R>
class ResultSetEnumerator : public IForwardIterator<R> {
public:
    ResultSetEnumerator(ColumnFunction<R> columns, std::unique_ptr<db::ResultSet> rows)
        : m_columns(columns), m_rows(std::move(rows)) {}

    bool Next(R& item) override {
        if (!m_rows->Next()) return false;
        item = R{};
        uint32_t column = 0;
        EntityColumnVisitor visitor(&column, *m_rows);
        m_columns(visitor, item);
        return true;
    }

private:
    ColumnFunction<R> m_columns;
    std::unique_ptr<db::ResultSet> m_rows;
};

template <typename R>
using ResultSetIterator = ResultSetEnumerator<R>;

// Single-column rows start from 0 and the empty text.
inline void ResetInt32Row(int32_t& value) { value = 0; }
inline void ResetTextRow(std::string& value) { value.clear(); }
