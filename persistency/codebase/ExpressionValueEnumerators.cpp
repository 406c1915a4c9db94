/*
 * Reads notification expression values through a table cursor. ExpressionValueTableEnumerator
 * turns each record that an exact forward cursor reaches into an item.
 * RuleExpressionValueEnumerator wraps it with a one-rule key on RulEnt_tag and stops for good at
 * the first record of another rule.
 */
#include "persistency/codebase/ExpressionValueEnumerators.h"

#include "codebase/SearchKey.h"
#include "persistency/codebase/CodeBaseCursorEnumerator.h"

void ReadNotificationExpressionValue(ICodeBaseTable& table, NotificationExpressionValue& item) {
    item.RuleId = table.GetInt32(1);
    item.EntityId = table.GetInt32(2);
    item.Value = table.GetInt32(3) != 0;
}

ExpressionValueTableEnumerator::ExpressionValueTableEnumerator(const std::shared_ptr<ICodeBaseTable>& table,
                                                               std::string tagName, std::string key)
    : m_cursor(table, std::move(tagName), std::move(key), kForwardExactCursor) {}

bool ExpressionValueTableEnumerator::Next(NotificationExpressionValue& item) {
    // The table is held as a shared pointer for the whole step, so it stays alive while the record
    // the cursor moved to is read.
    const std::shared_ptr<ICodeBaseTable> table = m_cursor.LockTable();
    if (!m_cursor.Next()) {
        return false;
    }
    ReadNotificationExpressionValue(*table, item);
    return true;
}

RuleExpressionValueEnumerator::RuleExpressionValueEnumerator(const std::shared_ptr<ICodeBaseTable>& table,
                                                             int32_t ruleId)
    : m_inner(std::make_unique<ExpressionValueTableEnumerator>(
          table, "RulEnt_tag", GetSearchKeyText(MakeIntegerSearchKey(*table, ruleId)))),
      m_ruleId(ruleId) {}

bool RuleExpressionValueEnumerator::Next(NotificationExpressionValue& item) {
    // Once ended, later calls return false without stepping the cursor again.
    if (m_ended) {
        return false;
    }
    NotificationExpressionValue candidate;
    // The RuleId check stops a walk that has run on into records of a later rule.
    if (!m_inner->Next(candidate) || candidate.RuleId != m_ruleId) {
        m_ended = true;
        return false;
    }
    item = candidate;
    return true;
}
