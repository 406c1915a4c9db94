#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "codebase/CodeBaseTableCursor.h"
#include "core/util/IForwardIterator.h"
#include "model/NotificationRecords.h"

// Fills the item from the current record of "notification_expression_value"
// (a Value other than 0 is true).
void ReadNotificationExpressionValue(ICodeBaseTable& table, NotificationExpressionValue& item);

// Every record a cursor over "notification_expression_value" reaches.
class ExpressionValueTableEnumerator : public IForwardIterator<NotificationExpressionValue> {
public:
    ExpressionValueTableEnumerator(const std::shared_ptr<ICodeBaseTable>& table, std::string tagName, std::string key);

    bool Next(NotificationExpressionValue& item) override;

private:
    CodeBaseTableCursor m_cursor;
};

// One rule's values by ascending entity: the table walk seen from the
// rule's side, ending at the first value of another rule.
class RuleExpressionValueEnumerator : public IForwardIterator<NotificationExpressionValue> {
public:
    RuleExpressionValueEnumerator(const std::shared_ptr<ICodeBaseTable>& table, int32_t ruleId);

    bool Next(NotificationExpressionValue& item) override;

private:
    std::unique_ptr<ExpressionValueTableEnumerator> m_inner;
    int32_t m_ruleId;
    bool m_ended = false;
};
