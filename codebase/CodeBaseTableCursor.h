#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "codebase/ICodeBaseTable.h"

// A walk over a table that keeps only a weak reference to it and its own
// remembered record, so several cursors can share one table. The first
// step seeks the key (or goes to the first / last record when the key is
// empty); each later step goes back to the remembered record and moves one
// record in the cursor's direction and order. The key is not tested again
// after the first step.
class CodeBaseTableCursor {
public:
    enum Flags : uint32_t {
        Forward = 1,      // else backwards
        RecordOrder = 4,  // no tag, deleted records included
        ExactSeek = 8,    // the first step needs a record whose key begins with the key
    };

    // position: the record the next step moves from (0 = not started).
    CodeBaseTableCursor(std::weak_ptr<ICodeBaseTable> table, std::string tagName, std::string key, uint32_t flags,
                        uint32_t position = 0);

    // Moves to the next record; false when there is none (also on every
    // later call).
    bool Next();
    // Seeks on the cursor's tag and remembers the record reached.
    CodeBaseSeekResult Seek(const std::string& key);
    // n > 0: the next step goes to record n and moves one record; 0: not started.
    void SetPosition(uint32_t recno);
    uint32_t GetPosition() const { return m_position; }
    // Changes the order; the next step moves from the remembered record in it.
    void SetTagName(const std::string& tagName);
    // The table, or ResourceNoLongerAvailableException when its object is
    // gone or closed.
    std::shared_ptr<ICodeBaseTable> LockTable() const;

private:
    bool IsForward() const { return (m_flags & Forward) != 0; }
    bool FirstStep(ICodeBaseTable& table);
    bool Finish();

    std::weak_ptr<ICodeBaseTable> m_table;
    std::string m_tableName;
    std::string m_index;
    std::string m_key;
    uint32_t m_flags;
    uint32_t m_position;
    bool m_finished = false;
};
