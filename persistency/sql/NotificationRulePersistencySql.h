#pragma once

#include <cstdint>

#include "db/Connection.h"
#include "persistency/interfaces/INotificationRulePersistency.h"

// The notification rules (table "NotificationRule") and the partners a rule
// is switched off for (table "NotificationInactiveRule", one row a pair).
// A rule read here is always Enabled: the state for one partner is
// IsNotificationRuleInactive. The connection is borrowed.
class NotificationRulePersistencySql : public INotificationRulePersistency {
public:
    explicit NotificationRulePersistencySql(db::Connection& connection);

    int32_t AddNotificationRule(const NotificationRule& rule) override;
    // Rewrites every column from the record, except that an absent
    // Revision or Flags keeps the stored value.
    void ModifyNotificationRule(const NotificationRule& rule) override;
    // The rule's inactive rows and the rule go in one transaction.
    void RemoveNotificationRule(int32_t ruleId) override;
    NotificationRule GetNotificationRule(int32_t ruleId) override;
    // Switching off a rule that is off already adds nothing; a rule or
    // partner that is not stored is db::ForeignKeyConstraintException on
    // both back-ends (MySQL's skipping insert would drop it silently).
    void EnableNotificationRule(int32_t ruleId, int32_t partnerId, bool enable) override;
    std::unique_ptr<IForwardIterator<NotificationRule>> EnumerateNotificationRules(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<NotificationRule>> EnumerateAllNotificationRules() override;
    bool IsNotificationRuleInactive(int32_t ruleId, int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<InactiveRule>> EnumerateAllInactiveNotificationRules() override;
    // The zero record when the pair has no row.
    InactiveRule GetInactiveNotificationRule(int32_t ruleId, int32_t partnerId) override;
    InactiveRule GetInactiveNotificationRuleById(int32_t id) override;

    // Stores the rule with its own Id (the migration keeps ids).
    void InsertWithId(const NotificationRule& rule);

private:
    db::Connection* m_connection;
};
