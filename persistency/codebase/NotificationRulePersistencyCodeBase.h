#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/INotificationRulePersistency.h"

// Notification rules ("notification_rule") and the partners each rule is
// switched off for ("notification_inactive_rule"). Plain class: the caller
// keeps it and its enumerators on one thread.
class NotificationRulePersistencyCodeBase : public INotificationRulePersistency, public ICodeBaseTableOpener {
public:
    explicit NotificationRulePersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~NotificationRulePersistencyCodeBase() override;
    NotificationRulePersistencyCodeBase(const NotificationRulePersistencyCodeBase&) = delete;
    NotificationRulePersistencyCodeBase& operator=(const NotificationRulePersistencyCodeBase&) = delete;

    // Converts files of older structures; the argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddNotificationRule(const NotificationRule& rule) override;
    void ModifyNotificationRule(const NotificationRule& rule) override;
    // The rule's inactive entries go with it.
    void RemoveNotificationRule(int32_t ruleId) override;
    // Enabled is not stored: it stays as a default rule has it.
    NotificationRule GetNotificationRule(int32_t ruleId) override;
    void EnableNotificationRule(int32_t ruleId, int32_t partnerId, bool enable) override;
    std::unique_ptr<IForwardIterator<NotificationRule>> EnumerateNotificationRules(int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<NotificationRule>> EnumerateAllNotificationRules() override;
    bool IsNotificationRuleInactive(int32_t ruleId, int32_t partnerId) override;
    std::unique_ptr<IForwardIterator<InactiveRule>> EnumerateAllInactiveNotificationRules() override;
    // All zeros when the pair has no entry.
    InactiveRule GetInactiveNotificationRule(int32_t ruleId, int32_t partnerId) override;
    InactiveRule GetInactiveNotificationRuleById(int32_t id) override;

private:
    void EnsureRulesOpen();
    void EnsureInactiveOpen();
    void SeekRuleOrFail(int32_t id);
    bool SeekInactivePair(int32_t ruleId, int32_t partnerId);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_rules;
    std::shared_ptr<CodeBaseTable> m_inactive;
};
