#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "codebase/CodeBaseTableCursor.h"
#include "codebase/ICodeBaseTable.h"
#include "core/util/IForwardIterator.h"
#include "core/util/IPairForwardIterator.h"

// What a cursor enumerator does with the record under its cursor.
enum class CursorVerdict { Yield, Skip, Stop };

// A walk over a table that reads each record under its cursor into the
// output. The judge (optional) decides per record whether it is yielded,
// passed over or ends the walk (a key range ends at its first record that
// no longer matches); once ended the walk stays ended. The completer
// (optional) finishes only the records yielded (reads their memo). Keeps only a weak
// reference to the table: a step whose table is gone throws
// ResourceNoLongerAvailableException.
template <typename T>
class CodeBaseCursorEnumerator : public IForwardIterator<T> {
public:
    using Reader = std::function<void(ICodeBaseTable& table, T& item)>;
    using Judge = std::function<CursorVerdict(ICodeBaseTable& table, const T& item)>;
    using Completer = std::function<void(ICodeBaseTable& table, T& item)>;

    CodeBaseCursorEnumerator(const std::shared_ptr<ICodeBaseTable>& table, std::string tagName, std::string key,
                             uint32_t flags, Reader reader, Judge judge = {}, Completer complete = {})
        : m_cursor(table, std::move(tagName), std::move(key), flags),
          m_reader(std::move(reader)),
          m_judge(std::move(judge)),
          m_complete(std::move(complete)) {}

    bool Next(T& item) override {
        while (!m_ended) {
            const std::shared_ptr<ICodeBaseTable> table = m_cursor.LockTable();
            if (!m_cursor.Next()) {
                m_ended = true;
                break;
            }
            T candidate{};
            m_reader(*table, candidate);
            const CursorVerdict verdict = m_judge ? m_judge(*table, candidate) : CursorVerdict::Yield;
            if (verdict == CursorVerdict::Stop) {
                m_ended = true;
            } else if (verdict == CursorVerdict::Yield) {
                if (m_complete) {
                    m_complete(*table, candidate);
                }
                item = std::move(candidate);
                return true;
            }
        }
        return false;
    }

private:
    CodeBaseTableCursor m_cursor;
    Reader m_reader;
    Judge m_judge;
    Completer m_complete;
    bool m_ended = false;
};

// The usual flags: forward in tag order, the first step on the key itself.
constexpr uint32_t kForwardExactCursor = CodeBaseTableCursor::Forward | CodeBaseTableCursor::ExactSeek;
// Forward in record order, deleted records included.
constexpr uint32_t kRecordOrderCursor = CodeBaseTableCursor::Forward | CodeBaseTableCursor::RecordOrder;

template <typename T>
std::unique_ptr<IForwardIterator<T>> MakeCursorEnumerator(
    const std::shared_ptr<ICodeBaseTable>& table, std::string tagName, std::string key, uint32_t flags,
    typename CodeBaseCursorEnumerator<T>::Reader reader, typename CodeBaseCursorEnumerator<T>::Judge judge = {},
    typename CodeBaseCursorEnumerator<T>::Completer complete = {}) {
    return std::make_unique<CodeBaseCursorEnumerator<T>>(table, std::move(tagName), std::move(key), flags,
                                                         std::move(reader), std::move(judge), std::move(complete));
}
