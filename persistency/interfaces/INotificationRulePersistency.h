#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/NotificationRule.h"

// The entry that keeps a rule from applying to one partner.
using InactiveRule = NotificationInactiveRule;

// Notification rules and the partners they are switched off for.
class INotificationRulePersistency {
public:
    // Stores the rule (its Id is ignored) and returns the new Id.
    virtual int32_t AddNotificationRule(const NotificationRule& rule) = 0;
    // The rule's Id names the record.
    virtual void ModifyNotificationRule(const NotificationRule& rule) = 0;
    virtual void RemoveNotificationRule(int32_t ruleId) = 0;
    virtual NotificationRule GetNotificationRule(int32_t ruleId) = 0;
    // Switches the rule on or off for one partner.
    virtual void EnableNotificationRule(int32_t ruleId, int32_t partnerId, bool enable) = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationRule>> EnumerateNotificationRules(int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<NotificationRule>> EnumerateAllNotificationRules() = 0;
    virtual bool IsNotificationRuleInactive(int32_t ruleId, int32_t partnerId) = 0;
    virtual std::unique_ptr<IForwardIterator<InactiveRule>> EnumerateAllInactiveNotificationRules() = 0;
    virtual InactiveRule GetInactiveNotificationRule(int32_t ruleId, int32_t partnerId) = 0;
    virtual InactiveRule GetInactiveNotificationRuleById(int32_t id) = 0;
    virtual ~INotificationRulePersistency() = default;
};
