#pragma once

#include <memory>
#include <optional>
#include <string>

#include "codebase/CodeBaseTableCursor.h"
#include "core/util/IPairForwardIterator.h"
#include "persistency/interfaces/ICustomColumnPersistency.h"

// Walks "custom_column_value" in token order and yields one account at a
// time: its token and every value it has (a later record of a column
// replaces an earlier one). With an expected token the walk yields only
// that account's group.
class CustomColumnValueGroups : public IPairForwardIterator<std::string, CustomColumnValues> {
public:
    CustomColumnValueGroups(const std::shared_ptr<ICodeBaseTable>& table, const std::string& expectedToken);

    bool Next(std::string& token, CustomColumnValues& values) override;

private:
    struct ValueRecord {
        std::string token;
        int32_t columnId = 0;
        std::string value;
    };
    // The record under the cursor, or nothing at the end.
    std::optional<ValueRecord> Step();

    CodeBaseTableCursor m_cursor;
    std::string m_expected;
    // The first record of the next group, read while closing the last one.
    std::optional<ValueRecord> m_carry;
    bool m_ended = false;
};
