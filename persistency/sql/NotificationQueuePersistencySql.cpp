/*
 * Persists notification queue items and hands them out per transport. AddQueueItem inserts with
 * FindQueuedCopy as its probe, so a retried insert can find a row an interrupted attempt already
 * wrote instead of queueing the item twice. GetNextQueueItem scans the first m_rowLimit rows of a
 * transport, in priority and then sent-time order, and returns the first id not in m_handedOut,
 * adding that id to the set. RemoveQueueItem deletes the row and takes its id out of the set. Both
 * methods hold m_mutex, so for one object an item is handed out once until it is removed.
 */
#include "persistency/sql/NotificationQueuePersistencySql.h"

#include <optional>
#include <string>

#include "persistency/schema/NotificationDatabaseSchema.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// The columns an insert writes; the database assigns "Id".
void VisitQueueEntry(EntityColumnVisitor& visitor, NotificationQueueItem& row) {
    visitor.Visit("Body", row.Body);
    visitor.Visit("CreationTime", row.Timestamp);
    visitor.Visit("EntityId", row.EntityId);
    visitor.Visit("Priority", row.Priority);
    visitor.Visit("Recipient", row.Recipients);
    visitor.Visit("RuleId", row.RuleId);
    visitor.Visit("Sender", row.Sender);
    visitor.Visit("SentTime", row.SentTimestamp);
    visitor.Visit("TransportId", row.TransportId);
}

// Id is read after the content columns. Only selects use this visitor, to get the id the database
// assigned.
void VisitQueueRow(EntityColumnVisitor& visitor, NotificationQueueItem& row) {
    VisitQueueEntry(visitor, row);
    visitor.Visit("Id", row.Id);
}

// Reads Id alone, for the single-column select in FindQueuedCopy.
void VisitQueueId(EntityColumnVisitor& visitor, int64_t& id) { visitor.Visit("Id", id); }

db::ConditionNodePtr QueueColumnCondition(const std::string& column, db::FieldType type, int32_t placeholder) {
    return MakeEqualCondition(NotificationQueueTableName(), column, type, placeholder);
}

// The newest row with the item's content: what an insert that was cut off
// by a lost server may have written. Identical content includes the
// creation second, so such a row is that very notification.
std::optional<int64_t> FindQueuedCopy(db::Connection& connection, const NotificationQueueItem& item) {
    static const auto statement = [] {
        SelectStatement<int64_t> s(VisitQueueId, NotificationQueueTableName());
        db::ConditionNodePtr condition = QueueColumnCondition(TransportIdColumnName(), db::FieldType::Id, 101);
        condition = MakeAndCondition(std::move(condition),
                                     QueueColumnCondition("CreationTime", db::FieldType::Time, 102));
        condition = MakeAndCondition(std::move(condition),
                                     QueueColumnCondition(EntityIdColumnName(), db::FieldType::Quantity, 103));
        condition = MakeAndCondition(std::move(condition),
                                     QueueColumnCondition(PriorityColumnName(), db::FieldType::Enumeration, 104));
        condition = MakeAndCondition(std::move(condition),
                                     QueueColumnCondition(SentTimeColumnName(), db::FieldType::Time, 105));
        condition = MakeAndCondition(std::move(condition), QueueColumnCondition("Body", db::FieldType::Text, 106));
        condition =
            MakeAndCondition(std::move(condition), QueueColumnCondition("Recipient", db::FieldType::Text, 107));
        condition = MakeAndCondition(std::move(condition), QueueColumnCondition("Sender", db::FieldType::Text, 108));
        s.Query->SetCondition(std::move(condition));
        // Direction 1 together with a limit of 1 yields the highest Id, the latest insert among
        // rows that are otherwise identical.
        SetOrderByItems(*s.Query, {{NotificationQueueTableName(), "Id", 1}});
        s.Query->SetLimit(1, true);
        return s;
    }();
    // The values are listed in placeholder order 101 to 108: TransportId, CreationTime, EntityId,
    // Priority, SentTime, Body, Recipient, Sender.
    BoundValuesBinder<int32_t, int64_t, int32_t, int32_t, int64_t, std::string, std::string, std::string> binder(
        item.TransportId, item.Timestamp, item.EntityId, item.Priority, item.SentTimestamp, item.Body,
        item.Recipients, item.Sender);
    return SelectFirstRow(connection, statement, binder);
}

}  // namespace

NotificationQueuePersistencySql::NotificationQueuePersistencySql(db::Connection& connection, int32_t rowLimit)
    : m_connection(&connection), m_rowLimit(rowLimit) {
    // Not a function-local static like the other statements, because each object puts its own
    // rowLimit into the LIMIT.
    m_next = std::make_unique<SelectStatement<NotificationQueueItem>>(VisitQueueRow, NotificationQueueTableName());
    m_next->Query->SetCondition(QueueColumnCondition(TransportIdColumnName(), db::FieldType::Id, 101));
    // Both keys sort ascending: Priority 1 comes before Priority 2, and equal priorities go by the
    // earliest SentTime.
    SetOrderByItems(*m_next->Query,
                    {{NotificationQueueTableName(), PriorityColumnName(), 0},
                     {NotificationQueueTableName(), SentTimeColumnName(), 0}});
    // Only the first rowLimit rows are scanned. If every one of them is handed out,
    // GetNextQueueItem returns false even when more rows exist past the limit.
    m_next->Query->SetLimit(m_rowLimit, true);
}

NotificationQueuePersistencySql::~NotificationQueuePersistencySql() = default;

int32_t NotificationQueuePersistencySql::AddQueueItem(const NotificationQueueItem& item) {
    static const InsertStatement<NotificationQueueItem> statement(VisitQueueEntry, db::InsertMode::Insert,
                                                                  NotificationQueueTableName());
    return static_cast<int32_t>(RunInsert<NotificationQueueItem>(*m_connection, statement, item, FindQueuedCopy));
}

bool NotificationQueuePersistencySql::GetNextQueueItem(int32_t transportId, NotificationQueueItem& item) {
    // The lock covers both the query and the set update, so two callers on this object cannot take
    // the same item.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto rows = RunSelect(*m_connection, *m_next, *MakeIntValueNode(transportId));
    NotificationQueueItem candidate;
    while (rows->Next(candidate)) {
        // Skips ids handed out and not yet removed. Example: with rowLimit 3, rows 7, 9 and 12,
        // and ids 7 and 9 handed out, the call returns 12.
        if (m_handedOut.count(candidate.Id) != 0) continue;
        item = candidate;
        m_handedOut.insert(candidate.Id);
        return true;
    }
    // Returns false when the transport has no rows or every row scanned is already handed out.
    return false;
}

void NotificationQueuePersistencySql::RemoveQueueItem(int32_t id) {
    static const auto statement = [] {
        DeleteStatement s(NoRowCheck, NotificationQueueTableName());
        s.Query->SetCondition(QueueColumnCondition("Id", db::FieldType::Id, 101));
        return s;
    }();
    std::lock_guard<std::mutex> lock(m_mutex);
    // The delete runs before the erase. If it throws, the id stays in the set and this object does
    // not hand it out again.
    RunDelete(*m_connection, statement, *MakeIntValueNode(id));
    m_handedOut.erase(id);
}
