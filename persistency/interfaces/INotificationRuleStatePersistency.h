#pragma once

#include <cstdint>

// The revision up to which the notification engine has processed each rule.
class INotificationRuleStatePersistency {
public:
    virtual ~INotificationRuleStatePersistency() = default;

    // Stores the revision, creating the rule's record when it has none.
    virtual void SetRuleRevision(int32_t ruleId, int32_t revision) = 0;
    // The stored revision; 0 for a rule without a record.
    virtual int32_t GetRuleRevision(int32_t ruleId) = 0;
};
