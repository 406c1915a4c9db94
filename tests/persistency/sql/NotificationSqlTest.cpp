/*
 * Checks the notification-database persistency classes on each SQL back-end: expression values per
 * rule and entity, stored rule revisions, and the outgoing notification queue. The fixture opens
 * the notification schema, reads back all expression values of a rule, and builds queue items that
 * differ only in transport, priority, sent time and body. Queue tests trace the order in which
 * items are handed out, and show that handing out does not delete a row, so an item stays in the
 * table until it is removed. The final test writes raw SQL to check the schema's own NOT NULL,
 * immutability and unique-key rules.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/NotificationDatabaseSchema.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/sql/NotificationExpressionValuePersistencySql.h"
#include "persistency/sql/NotificationQueuePersistencySql.h"
#include "persistency/sql/NotificationRuleStatePersistencySql.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

class NotificationSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareNotificationDatabaseSchema(); }

    // A fresh persistency object is built per call, so the result depends only on what is stored,
    // not on the state of the object under test.
    std::vector<NotificationExpressionValue> ValuesOf(int32_t rule) {
        NotificationExpressionValuePersistencySql values(*m_connection);
        std::vector<NotificationExpressionValue> result;
        auto rows = values.EnumerateExpressionValues(rule);
        NotificationExpressionValue value;
        while (rows->Next(value)) result.push_back(value);
        return result;
    }

    // Timestamp, recipients, sender and entity 12 are fixed so that read-back comparisons cover
    // every member.
    static NotificationQueueItem Item(int32_t transport, int32_t priority, int64_t sent, const std::string& body) {
        NotificationQueueItem item;
        item.TransportId = transport;
        item.Priority = priority;
        item.SentTimestamp = sent;
        item.Timestamp = 1700000000;
        item.Body = body;
        item.Recipients = "ops@example.com";
        item.Sender = "noreply@example.com";
        item.EntityId = 12;
        return item;
    }
};

TEST_P(NotificationSqlTest, ExpressionValuesAreSetReplacedAndDeletedPerPair) {
    NotificationExpressionValuePersistencySql values(*m_connection);
    EXPECT_TRUE(ValuesOf(1).empty());
    values.SetExpressionValue(1, 10, true);
    // Setting the same rule and entity pair again replaces its value, so (1, 10) ends as false
    // with one row.
    values.SetExpressionValue(1, 10, false);
    values.SetExpressionValue(1, 11, true);
    values.SetExpressionValue(2, 10, true);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM NotificationExpressionValue WHERE RuleId = 1 AND EntityId = 10"), 1);
    EXPECT_THAT(ValuesOf(1), ::testing::UnorderedElementsAre(NotificationExpressionValue{1, 10, false},
                                                             NotificationExpressionValue{1, 11, true}));

    // DeleteExpressionValue removes only the pair (1, 10); rule 2's value for entity 10 stays.
    values.DeleteExpressionValue(1, 10);
    EXPECT_THAT(ValuesOf(1), ElementsAre(NotificationExpressionValue{1, 11, true}));
    EXPECT_THAT(ValuesOf(2), ElementsAre(NotificationExpressionValue{2, 10, true}));
    // Remove, unlike Delete, throws when the pair is already gone; the catch checks the start of
    // the message.
    try {
        values.RemoveExpressionValue(1, 10);
        FAIL() << "no exception";
    } catch (const db::EntityNotFoundException& failure) {
        EXPECT_THAT(failure.what(), StartsWith("Entity to delete was not found. Query: DELETE"));
    }
}

TEST_P(NotificationSqlTest, BulkInsertWritesOneFullCollectionAndRefusesStoredPairs) {
    NotificationExpressionValuePersistencySql values(*m_connection);
    std::array<NotificationExpressionValueEntry, 100> entries;
    // Even i stores true, so 50 of the 100 rows have Value 1.
    for (int32_t i = 0; i < 100; ++i) entries[i] = {3, i, i % 2 == 0};
    values.BulkInsertExpressionValues(entries);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM NotificationExpressionValue WHERE RuleId = 3"), 100);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM NotificationExpressionValue WHERE RuleId = 3 AND Value = 1"), 50);

    // Writing the same 100 pairs again hits the unique key.
    EXPECT_THROW(values.BulkInsertExpressionValues(entries), db::UniqueKeyConstraintException);
    // The first 99 entries raise DatabaseLogicalException instead of a key error, and neither
    // refused call adds a row, so 100 remain.
    EXPECT_THROW(values.BulkInsertExpressionValues(std::span(entries).first(99)), DatabaseLogicalException);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM NotificationExpressionValue"), 100);
}

TEST_P(NotificationSqlTest, RuleRevisionsAreKeptOneRowPerRule) {
    NotificationRuleStatePersistencySql states(*m_connection);
    // A rule with no stored state reads as revision 0.
    EXPECT_EQ(states.GetRuleRevision(7), 0);
    states.SetRuleRevision(7, 5);
    states.SetRuleRevision(7, 9);
    // Storing revision 0 still creates a row, so rules 7 and 8 count as two rows.
    states.SetRuleRevision(8, 0);
    EXPECT_EQ(states.GetRuleRevision(7), 9);
    EXPECT_EQ(states.GetRuleRevision(8), 0);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM NotificationRuleState"), 2);
}

TEST_P(NotificationSqlTest, QueueHandsOutByPriorityThenSentTimeEachItemOnce) {
    // 10 is the row limit, the number of queued items each lookup considers.
    NotificationQueuePersistencySql queue(*m_connection, 10);
    const int32_t late = queue.AddQueueItem(Item(1, NotificationPriority::Dashboard, 50, "late"));
    const int32_t early = queue.AddQueueItem(Item(1, NotificationPriority::Dashboard, 20, "early"));
    const int32_t urgent = queue.AddQueueItem(Item(1, NotificationPriority::PasswordReset, 90, "urgent"));
    // Transport 2's item must never appear in transport 1's order.
    queue.AddQueueItem(Item(2, NotificationPriority::PasswordReset, 0, "other transport"));

    std::vector<int32_t> order;
    NotificationQueueItem item;
    while (queue.GetNextQueueItem(1, item)) order.push_back(item.Id);
    EXPECT_THAT(order, ElementsAre(urgent, early, late));

    // Handed out but still stored: a second object hands them out again.
    NotificationQueuePersistencySql other(*m_connection, 10);
    // The rows were never deleted, so a second object on the same connection starts again with the
    // urgent item.
    ASSERT_TRUE(other.GetNextNotification(1, item));
    EXPECT_EQ(item.Id, urgent);

    queue.RemoveQueueItem(urgent);
    // Removing an already removed item raises no error, leaving early and late for transport 1.
    queue.RemoveNotification(urgent);  // already gone: no error
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM NotificationQueue WHERE TransportId = 1"), 2);
}

TEST_P(NotificationSqlTest, QueueItemReadsBackWithEveryMemberAndAnUnsetRule) {
    NotificationQueuePersistencySql queue(*m_connection, 1);
    // A 70000-character body checks that long text round-trips unchanged; the Id 999 is ignored on
    // insert.
    NotificationQueueItem stored = Item(4, NotificationPriority::PasswordReset, 77, std::string(70000, 'b'));
    stored.Id = 999;
    const int32_t id = queue.EnqueueNotification(stored);
    EXPECT_NE(id, 999);
    // An unset RuleId is stored as NULL.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM NotificationQueue WHERE RuleId IS NULL"), 1);

    NotificationQueueItem read;
    ASSERT_TRUE(queue.GetNextQueueItem(4, read));
    stored.Id = id;
    EXPECT_EQ(read, stored);
    EXPECT_FALSE(read.RuleId.IsPresent());

    NotificationQueueItem untouched;
    untouched.Body = "keep";
    // The item was already handed out by this object, and transport 5 has none; a false return
    // leaves the caller's item unchanged.
    EXPECT_FALSE(queue.GetNextQueueItem(4, untouched));
    EXPECT_FALSE(queue.GetNextQueueItem(5, untouched));
    EXPECT_EQ(untouched.Body, "keep");

    stored.RuleId = 3;
    // The second item is queued with RuleId 3, and after the first is removed it is handed out
    // with that rule read back.
    const int32_t second = queue.AddQueueItem(stored);
    queue.RemoveQueueItem(id);
    ASSERT_TRUE(queue.GetNextQueueItem(4, read));
    EXPECT_EQ(read.Id, second);
    EXPECT_EQ(read.RuleId, OptionalValue<int32_t>(3));
}

// With the row limit 1 only the first item in queue order is considered.
TEST_P(NotificationSqlTest, RowLimitOneWaitsForTheFirstItemsRemoval) {
    NotificationQueuePersistencySql queue(*m_connection, 1);
    const int32_t first = queue.AddQueueItem(Item(1, NotificationPriority::Dashboard, 1, "a"));
    const int32_t second = queue.AddQueueItem(Item(1, NotificationPriority::Dashboard, 2, "b"));
    NotificationQueueItem item;
    ASSERT_TRUE(queue.GetNextQueueItem(1, item));
    EXPECT_EQ(item.Id, first);
    // The first item, already handed out and still stored, fills the one-row limit, so the second
    // is not reached.
    EXPECT_FALSE(queue.GetNextQueueItem(1, item));
    queue.RemoveQueueItem(first);
    ASSERT_TRUE(queue.GetNextQueueItem(1, item));
    EXPECT_EQ(item.Id, second);
}

// The schema's own rules: what a row may lack, keys, and what may change.
TEST_P(NotificationSqlTest, SchemaRefusesMissingValuesDuplicatesAndChangedImmutables) {
    // NULL RuleId and SentTime are accepted.
    const char* row =
        "INSERT INTO NotificationQueue(RuleId, EntityId, TransportId, CreationTime, Body, Recipient, Sender, "
        "SentTime, Priority) VALUES (NULL, 1, 1, 5, 'b', 'r', 's', NULL, 200)";
    db::PrepareSqlText(*m_connection, row)->Execute();
    // This insert omits Body, RuleId and SentTime and is refused.
    EXPECT_THROW(db::PrepareSqlText(*m_connection,
                                    "INSERT INTO NotificationQueue(EntityId, TransportId, CreationTime, Recipient, "
                                    "Sender, Priority) VALUES (1, 1, 5, 'r', 's', 200)")
                     ->Execute(),
                 db::DbException);
    // Body may not change after insert, while SentTime below may.
    EXPECT_THROW(db::PrepareSqlText(*m_connection, "UPDATE NotificationQueue SET Body = 'x'")->Execute(),
                 db::ConstraintException);
    db::PrepareSqlText(*m_connection, "UPDATE NotificationQueue SET SentTime = 9")->Execute();

    NotificationRuleStatePersistencySql states(*m_connection);
    states.SetRuleRevision(1, 1);
    // A second state row for the same rule is refused by the unique key.
    EXPECT_THROW(
        db::PrepareSqlText(*m_connection, "INSERT INTO NotificationRuleState(RuleId, Revision) VALUES (1, 2)")
            ->Execute(),
        db::UniqueKeyConstraintException);
}

// Instantiates every test above once per SQL back-end.
QUINDLE_SQL_BACKENDS(NotificationSqlTest);

}  // namespace
}  // namespace sqltest
