#pragma once

#include <memory>
#include <set>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/INotificationExpressionValuePersistency.h"
#include "persistency/interfaces/INotificationQueuePersistency.h"
#include "persistency/interfaces/INotificationRuleStatePersistency.h"
#include "persistency/interfaces/PersistencyClock.h"

// The notification engine's working state over CodeBase tables. Open
// converts older files; the expression values and rule states take no lock
// and stay on one thread, the queue serialises its operations.

// "notification_expression_value": a rule's last value per entity.
class NotificationExpressionValuePersistencyCodeBase : public INotificationExpressionValuePersistency,
                                                       public ICodeBaseTableOpener {
public:
    explicit NotificationExpressionValuePersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~NotificationExpressionValuePersistencyCodeBase() override;
    NotificationExpressionValuePersistencyCodeBase(const NotificationExpressionValuePersistencyCodeBase&) = delete;
    NotificationExpressionValuePersistencyCodeBase& operator=(const NotificationExpressionValuePersistencyCodeBase&) =
        delete;

    void Open(std::unique_ptr<TableStructureHistory> history) override;
    std::unique_ptr<IForwardIterator<NotificationExpressionValue>> EnumerateExpressionValues(int32_t ruleId) override;
    void SetExpressionValue(int32_t ruleId, int32_t entityId, bool value) override;
    void RemoveExpressionValue(int32_t ruleId, int32_t entityId) override;
    // Every record by Id (for the migration).
    std::unique_ptr<IForwardIterator<NotificationExpressionValue>> EnumerateAllExpressionValues();

private:
    void EnsureOpen();
    bool SeekPair(int32_t ruleId, int32_t entityId);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};

// "notification_queue". The items this object has handed out and not yet
// removed are remembered in memory only. EntityId is not stored: the table
// keeps its old layout, and items read back leave EntityId as it was.
class NotificationQueuePersistencyCodeBase : public INotificationQueuePersistency, public ICodeBaseTableOpener {
public:
    // The clock dates items converted from the layout without SentTime.
    explicit NotificationQueuePersistencyCodeBase(
        const CodeBaseTableFactory& factory,
        std::shared_ptr<const persistency::IClock> clock = std::make_shared<persistency::SystemClock>());
    ~NotificationQueuePersistencyCodeBase() override;
    NotificationQueuePersistencyCodeBase(const NotificationQueuePersistencyCodeBase&) = delete;
    NotificationQueuePersistencyCodeBase& operator=(const NotificationQueuePersistencyCodeBase&) = delete;

    void Open(std::unique_ptr<TableStructureHistory> history) override;
    int32_t AddQueueItem(const NotificationQueueItem& item) override;
    bool GetNextQueueItem(int32_t transportId, NotificationQueueItem& item) override;
    void RemoveQueueItem(int32_t id) override;
    // Every record by Id (for the migration); needs an open table.
    std::unique_ptr<IForwardIterator<NotificationQueueItem>> EnumerateAllQueueItems();

private:
    void EnsureConverted();

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
    std::unique_ptr<TableStructureHistory> m_history;
    std::set<int32_t> m_handedOut;
};

// "notification_rule_statecache": the revision each rule was processed to.
class NotificationRuleStatePersistencyCodeBase : public INotificationRuleStatePersistency,
                                                 public ICodeBaseTableOpener {
public:
    explicit NotificationRuleStatePersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~NotificationRuleStatePersistencyCodeBase() override;
    NotificationRuleStatePersistencyCodeBase(const NotificationRuleStatePersistencyCodeBase&) = delete;
    NotificationRuleStatePersistencyCodeBase& operator=(const NotificationRuleStatePersistencyCodeBase&) = delete;

    void Open(std::unique_ptr<TableStructureHistory> history) override;
    void SetRuleRevision(int32_t ruleId, int32_t revision) override;
    int32_t GetRuleRevision(int32_t ruleId) override;
    // Every record by Id (for the migration); needs an open table.
    std::unique_ptr<IForwardIterator<NotificationRuleRevision>> EnumerateAllRuleRevisions();

private:
    void EnsureOpen();

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};
