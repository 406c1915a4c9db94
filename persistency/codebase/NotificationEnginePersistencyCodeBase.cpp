/*
 * Implements three notification-engine tables, each with its own environment and table: expression
 * values per rule and entity, the outgoing queue, and a revision per rule. The expression-value
 * and rule-state tables convert with fixed histories in Open and are then opened read-write on
 * each call. The queue converts on every call with a history built from the injected clock, while
 * holding its environment's mutex. The queue also keeps m_handedOut, the ids GetNextQueueItem has
 * already returned. An item is not handed out twice until RemoveQueueItem drops its id.
 */
#include "persistency/codebase/NotificationEnginePersistencyCodeBase.h"

#include <mutex>

#include "persistency/codebase/CodeBaseCursorEnumerator.h"
#include "persistency/codebase/ExpressionValueEnumerators.h"
#include "persistency/codebase/NotificationEngineTables.h"
#include "persistency/codebase/PersistencyFrame.h"

namespace {

// EntityId has no field: the item's own value stays.
void ReadNotificationQueueRecord(ICodeBaseTable& table, NotificationQueueItem& item) {
    item.Id = table.GetInt32(0);
    item.RuleId = table.GetInt32(1);
    item.TransportId = table.GetInt32(2);
    // Both timestamps are stored as doubles and read back as 64-bit integers.
    item.Timestamp = table.GetDoubleAsInt64(3);
    item.Body = table.GetMemoValue(4);
    item.Recipients = table.GetMemoValue(5);
    item.Sender = table.GetText(6);
    item.SentTimestamp = table.GetDoubleAsInt64(7);
    item.Priority = table.GetInt32(8);
}

// Reads only the rule id and the revision; column 0 (the record id) and column 3 are not read.
void ReadRuleRevisionRecord(ICodeBaseTable& table, NotificationRuleRevision& revision) {
    revision.RuleId = table.GetInt32(1);
    revision.Revision = table.GetInt32(2);
}

}  // namespace

// --- Expression values -------------------------------------------------------

NotificationExpressionValuePersistencyCodeBase::NotificationExpressionValuePersistencyCodeBase(
    const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "notification_expression_value")) {}

// The table is released before the environment it was created on.
NotificationExpressionValuePersistencyCodeBase::~NotificationExpressionValuePersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

// Converts with ExpressionValueHistory(); the argument is ignored.
void NotificationExpressionValuePersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] { m_table->OpenTable(ExpressionValueStructure(), ExpressionValueHistory()); });
}

void NotificationExpressionValuePersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(ExpressionValueStructure(), CodeBaseOpenMode::ReadWrite);
}

// The key is the rule id and then the entity id, each 10 wide, for "RulEnt_tag". When it returns
// true, the cursor stands on the pair's record.
bool NotificationExpressionValuePersistencyCodeBase::SeekPair(int32_t ruleId, int32_t entityId) {
    m_table->SelectTag("RulEnt_tag");
    SearchKey key = MakeSearchKey(*m_table);
    AppendIntegerToSearchKey(key, ruleId, 10);
    AppendIntegerToSearchKey(key, entityId, 10);
    return m_table->SeekExact(key);
}

std::unique_ptr<IForwardIterator<NotificationExpressionValue>>
NotificationExpressionValuePersistencyCodeBase::EnumerateExpressionValues(int32_t ruleId) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        return std::unique_ptr<IForwardIterator<NotificationExpressionValue>>(
            std::make_unique<RuleExpressionValueEnumerator>(m_table, ruleId));
    });
}

// Works as an upsert. An existing pair gets only its value column rewritten. A new pair is
// appended with a fresh id. The value is stored as 1 or 0.
void NotificationExpressionValuePersistencyCodeBase::SetExpressionValue(int32_t ruleId, int32_t entityId,
                                                                        bool value) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        if (SeekPair(ruleId, entityId)) {
            auto modify = m_table->BeginModify(TableRecordRef{m_table->GetInt32(0), true});
            m_table->SetInt32(3, value ? 1 : 0);
            modify->Commit();
            return;
        }
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->BeginAppend(TableRecordRef{id, true});
        m_table->SetInt32(0, id);
        m_table->SetInt32(1, ruleId);
        m_table->SetInt32(2, entityId);
        m_table->SetInt32(3, value ? 1 : 0);
        append->Commit();
    });
}

void NotificationExpressionValuePersistencyCodeBase::RemoveExpressionValue(int32_t ruleId, int32_t entityId) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        // A missing pair is reported as a logical error, not as entity-not-found.
        if (!SeekPair(ruleId, entityId)) {
            ThrowDatabaseLogicalException(MessageStream() << "Notification expression value not found by key ("
                                                          << ruleId << ", " << entityId << ").");
        }
        auto erase = m_table->BeginDelete(TableRecordRef{m_table->GetInt32(0), true});
        erase->Commit();
    });
}

std::unique_ptr<IForwardIterator<NotificationExpressionValue>>
NotificationExpressionValuePersistencyCodeBase::EnumerateAllExpressionValues() {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // The empty key walks every record in Id order.
        return std::unique_ptr<IForwardIterator<NotificationExpressionValue>>(
            std::make_unique<ExpressionValueTableEnumerator>(m_table, "Id_tag", ""));
    });
}

// --- Queue -------------------------------------------------------------------

NotificationQueuePersistencyCodeBase::NotificationQueuePersistencyCodeBase(
    const CodeBaseTableFactory& factory, std::shared_ptr<const persistency::IClock> clock)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "notification_queue")),
      m_history(MakeNotificationQueueHistory(std::move(clock))) {}

// The table is released before the environment it was created on.
NotificationQueuePersistencyCodeBase::~NotificationQueuePersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

// Every queue method calls this under the environment mutex; it converts with the clock-based
// history held in m_history.
void NotificationQueuePersistencyCodeBase::EnsureConverted() {
    m_table->OpenTable(NotificationQueueStructure(), *m_history);
}

void NotificationQueuePersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureConverted();
    });
}

// item.Id is ignored and the new id is returned. An absent RuleId is stored as 0.
int32_t NotificationQueuePersistencyCodeBase::AddQueueItem(const NotificationQueueItem& item) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureConverted();
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->BeginAppend(TableRecordRef{0, true});
        m_table->SetInt32(0, id);
        m_table->SetInt32(1, item.RuleId.IsPresent() ? item.RuleId.Value() : 0);
        m_table->SetInt32(2, item.TransportId);
        m_table->SetDouble(3, static_cast<double>(item.Timestamp));
        m_table->SetMemoValue(4, item.Body);
        m_table->SetMemoValue(5, item.Recipients);
        m_table->SetText(6, item.Sender);
        m_table->SetDouble(7, static_cast<double>(item.SentTimestamp));
        m_table->SetInt32(8, item.Priority);
        append->Commit();
        return id;
    });
}

// Walks "TrPrTm_tag" from the first record of the transport. It skips ids already in m_handedOut
// and gives up at the first record of another transport or at the end. For example, if transport 5
// has items 10 and 11 and 10 was handed out, it returns 11 and marks it. The record stays in the
// table.
bool NotificationQueuePersistencyCodeBase::GetNextQueueItem(int32_t transportId, NotificationQueueItem& item) {
    return RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureConverted();
        m_table->SelectTag("TrPrTm_tag");
        if (!m_table->SeekExact(MakeIntegerSearchKey(*m_table, transportId))) {
            return false;
        }
        do {
            if (m_table->GetInt32(2) != transportId) {
                return false;
            }
            const int32_t id = m_table->GetInt32(0);
            if (m_handedOut.count(id) == 0) {
                ReadNotificationQueueRecord(*m_table, item);
                m_handedOut.insert(id);
                return true;
            }
        } while (m_table->Skip(1));
        return false;
    });
}

// An unknown id returns silently. After the delete, the id leaves m_handedOut, so the set does not
// keep ids that are no longer in the table.
void NotificationQueuePersistencyCodeBase::RemoveQueueItem(int32_t id) {
    RunPersistencyOperation([&] {
        std::lock_guard<CodeBaseMutex> lock(m_environment->GetMutex());
        EnsureConverted();
        if (!SeekInteger(*m_table, "Id_tag", id)) {
            return;
        }
        auto erase = m_table->BeginDelete(TableRecordRef{id, true});
        erase->Commit();
        m_handedOut.erase(id);
    });
}

std::unique_ptr<IForwardIterator<NotificationQueueItem>>
NotificationQueuePersistencyCodeBase::EnumerateAllQueueItems() {
    // Yields every queue record in Id order, including handed-out ones.
    return MakeCursorEnumerator<NotificationQueueItem>(m_table, "Id_tag", "", kForwardExactCursor,
                                                       ReadNotificationQueueRecord);
}

// --- Rule states -------------------------------------------------------------

NotificationRuleStatePersistencyCodeBase::NotificationRuleStatePersistencyCodeBase(const CodeBaseTableFactory& factory)
    : m_environment(CreatePersistencyEnvironment()),
      m_table(factory.CreateTable(*m_environment, "notification_rule_statecache")) {}

NotificationRuleStatePersistencyCodeBase::~NotificationRuleStatePersistencyCodeBase() {
    m_table.reset();
    DestroyCodeBaseEnvironment(m_environment);
}

// Converts with RuleStateHistory(); the argument is ignored.
void NotificationRuleStatePersistencyCodeBase::Open(std::unique_ptr<TableStructureHistory> /*history*/) {
    RunPersistencyOperation([&] { m_table->OpenTable(RuleStateStructure(), RuleStateHistory()); });
}

void NotificationRuleStatePersistencyCodeBase::EnsureOpen() {
    m_table->OpenTable(RuleStateStructure(), CodeBaseOpenMode::ReadWrite);
}

// Works as an upsert keyed by rule id on "RuleId_tag". Each set also writes 0 to column 3.
void NotificationRuleStatePersistencyCodeBase::SetRuleRevision(int32_t ruleId, int32_t revision) {
    RunPersistencyOperation([&] {
        EnsureOpen();
        if (SeekInteger(*m_table, "RuleId_tag", ruleId)) {
            auto modify = m_table->BeginModify(TableRecordRef{m_table->GetInt32(0), true});
            m_table->SetInt32(2, revision);
            m_table->SetInt32(3, 0);
            modify->Commit();
            return;
        }
        const int32_t id = m_table->GetNextId(0);
        auto append = m_table->BeginAppend(TableRecordRef{id, true});
        m_table->SetInt32(0, id);
        m_table->SetInt32(1, ruleId);
        m_table->SetInt32(2, revision);
        m_table->SetInt32(3, 0);
        append->Commit();
    });
}

int32_t NotificationRuleStatePersistencyCodeBase::GetRuleRevision(int32_t ruleId) {
    return RunPersistencyOperation([&] {
        EnsureOpen();
        // An unknown rule reads as revision 0.
        return SeekInteger(*m_table, "RuleId_tag", ruleId) ? m_table->GetInt32(2) : 0;
    });
}

std::unique_ptr<IForwardIterator<NotificationRuleRevision>>
NotificationRuleStatePersistencyCodeBase::EnumerateAllRuleRevisions() {
    // Yields every rule-state record in Id order.
    return MakeCursorEnumerator<NotificationRuleRevision>(m_table, "Id_tag", "", kForwardExactCursor,
                                                          ReadRuleRevisionRecord);
}
