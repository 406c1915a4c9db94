/*
 * Walks a shared table through a weak reference, keeping only the current record number between
 * calls, so each step selects the cursor's tag, goes to that record and skips one. Position 0
 * means not started: the first step seeks the key or goes to the top or bottom. m_finished, with
 * position 0, marks the end. A table that is gone or closed raises
 * ResourceNoLongerAvailableException.
 */
#include "codebase/CodeBaseTableCursor.h"

#include "core/logging/AssertionHook.h"
#include "core/util/RetryableActionException.h"

CodeBaseTableCursor::CodeBaseTableCursor(std::weak_ptr<ICodeBaseTable> table, std::string tagName, std::string key,
                                         uint32_t flags, uint32_t position)
    : m_table(std::move(table)), m_index(std::move(tagName)), m_key(std::move(key)), m_flags(flags),
      m_position(position) {
    // The name is kept for the error message once the table is gone.
    if (const auto locked = m_table.lock()) {
        m_tableName = locked->GetName();
    }
    if (m_flags & RecordOrder) {
        // Record order needs an empty tag name.
        QUINDLE_ASSERT(m_index.empty());
    }
}

std::shared_ptr<ICodeBaseTable> CodeBaseTableCursor::LockTable() const {
    std::shared_ptr<ICodeBaseTable> table = m_table.lock();
    // An expired table and a closed one are treated alike.
    if (!table || !table->IsOpen()) {
        throw ResourceNoLongerAvailableException("Resource \"" + m_tableName + "\" is no longer available");
    }
    return table;
}

bool CodeBaseTableCursor::Finish() {
    // Position 0 and false let Next return this directly as the end.
    m_finished = true;
    m_position = 0;
    return false;
}

bool CodeBaseTableCursor::FirstStep(ICodeBaseTable& table) {
    // The key is sought only with both a key and a tag; ExactSeek rejects a partial match.
    if (!m_key.empty() && !m_index.empty()) {
        const CodeBaseSeekResult result = table.Seek(m_key);
        if (m_flags & ExactSeek) {
            return result == CodeBaseSeekSucceeded;
        }
        return result == CodeBaseSeekSucceeded || result == CodeBaseSeekPartiallySucceeded;
    }
    return IsForward() ? table.Top() : table.Bottom();
}

bool CodeBaseTableCursor::Next() {
    const std::shared_ptr<ICodeBaseTable> table = LockTable();
    if (m_finished) {
        return false;
    }
    // The cursor holds no engine state, so its tag is selected again before every move.
    table->SelectTag(m_index);
    bool moved = false;
    if (m_position == 0) {
        moved = FirstStep(*table);
    } else {
        // SetPosition(10) followed by Next goes to record 10 and returns the record after it in
        // tag order.
        moved = table->Go(m_position) && table->Skip(IsForward() ? 1 : -1);
    }
    // Record 0 after a move also counts as the end.
    if (!moved || table->RecNo() == 0) {
        return Finish();
    }
    m_position = table->RecNo();
    return true;
}

CodeBaseSeekResult CodeBaseTableCursor::Seek(const std::string& key) {
    const std::shared_ptr<ICodeBaseTable> table = LockTable();
    table->SelectTag(m_index);
    const CodeBaseSeekResult result = table->Seek(key);
    m_position = table->RecNo();
    // A seek that leaves no current record marks the cursor finished.
    m_finished = m_position == 0;
    return result;
}

void CodeBaseTableCursor::SetPosition(uint32_t recno) {
    m_position = recno;
    m_finished = false;
}

void CodeBaseTableCursor::SetTagName(const std::string& tagName) {
    const std::shared_ptr<ICodeBaseTable> table = LockTable();
    m_index = tagName;
    // The new tag is selected at once and used by later steps.
    table->SelectTag(m_index);
}
