/*
 * Turns the token-ordered value records into one group per account. Next gathers consecutive
 * records that share a token, and keeps the first record of the following group in m_carry for the
 * next call.
 */
#include "persistency/codebase/CustomColumnValueGroups.h"

#include "persistency/codebase/CodeBaseCursorEnumerator.h"

CustomColumnValueGroups::CustomColumnValueGroups(const std::shared_ptr<ICodeBaseTable>& table,
                                                 const std::string& expectedToken)
    : m_cursor(table, "Tkn_tag", expectedToken, kForwardExactCursor), m_expected(expectedToken) {}

std::optional<CustomColumnValueGroups::ValueRecord> CustomColumnValueGroups::Step() {
    const std::shared_ptr<ICodeBaseTable> table = m_cursor.LockTable();
    if (!m_cursor.Next()) {
        m_ended = true;
        return std::nullopt;
    }
    return ValueRecord{table->GetText(1), table->GetInt32(2), table->GetMemoValue(3)};
}

bool CustomColumnValueGroups::Next(std::string& token, CustomColumnValues& values) {
    token.clear();
    values.clear();
    std::optional<ValueRecord> record = std::move(m_carry);
    m_carry.reset();
    if (!record && !m_ended) {
        record = Step();
    }
    // The key is a prefix of the tag's keys: another token may begin with
    // the expected one.
    if (!record || (!m_expected.empty() && record->token != m_expected)) {
        m_ended = true;
        return false;
    }
    token = record->token;
    // Example: records A/1, A/2 and B/1 give A with columns 1 and 2 on the first call; B/1 is
    // carried over and starts the second call.
    while (record && record->token == token) {
        values[record->columnId] = std::move(record->value);
        record = m_ended ? std::nullopt : Step();
    }
    m_carry = std::move(record);
    return true;
}
