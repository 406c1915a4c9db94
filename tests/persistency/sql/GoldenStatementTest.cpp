/*
 * Checks notification and partner statements against FakeSqlConnection: one test pins upsert texts
 * and the queue's ordering, the other shows that each bulk insert sends one multi-row statement.
 * Since every prepared statement clears Bound, its size after a call counts exactly that call's
 * parameters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "FakeSqlConnection.h"
#include "persistency/sql/NotificationExpressionValuePersistencySql.h"
#include "persistency/sql/NotificationQueuePersistencySql.h"
#include "persistency/sql/NotificationRuleStatePersistencySql.h"
#include "persistency/sql/PartnerPersistencySql.h"

namespace sqltest {
namespace {

using ::testing::HasSubstr;

// The MySQL texts of the statements, as the server receives them.
TEST(GoldenStatementTest, NotificationStatementsRenderTheirMySqlTexts) {
    FakeSqlConnection connection;
    NotificationExpressionValuePersistencySql values(connection);
    values.SetExpressionValue(1, 2, true);
    EXPECT_EQ(connection.Prepared.back(),
              "INSERT INTO NotificationExpressionValue(RuleId, EntityId, Value) VALUES (?, ?, ?) ON DUPLICATE KEY "
              "UPDATE RuleId=VALUES(RuleId), EntityId=VALUES(EntityId), Value=VALUES(Value)");
    NotificationRuleStatePersistencySql states(connection);
    states.SetRuleRevision(1, 2);
    EXPECT_EQ(connection.Prepared.back(),
              "INSERT INTO NotificationRuleState(Revision, RuleId) VALUES (?, ?) ON DUPLICATE KEY UPDATE "
              "Revision=VALUES(Revision), RuleId=VALUES(RuleId)");
    NotificationQueuePersistencySql queue(connection, 1);
    NotificationQueueItem item;
    queue.GetNextQueueItem(1, item);
    // Only the tail is pinned: lowest Priority first, then oldest SentTime, one row.
    EXPECT_THAT(connection.Prepared.back(),
                HasSubstr("ORDER BY NotificationQueue.Priority ASC, NotificationQueue.SentTime ASC LIMIT 1"));
}

// One statement a full collection: 200 identities, 50 versions of 29
// columns, 100 expression values of 3.
TEST(GoldenStatementTest, BulkInsertsWriteOneStatementACollection) {
    FakeSqlConnection connection;
    PartnerPersistencySql partners(connection);
    std::vector<int32_t> ids(200, 1);
    // The fake reports as many affected rows as the batch holds.
    connection.AffectedRows = 200;
    partners.InsertPartnerIdRows(ids);
    EXPECT_EQ(connection.Prepared.size(), 1u);
    EXPECT_EQ(connection.Bound.size(), 200u);

    std::vector<PartnerRow> rows(50);
    connection.AffectedRows = 50;
    partners.InsertPartnerVersionRows(rows);
    EXPECT_EQ(connection.Prepared.size(), 2u);
    // 50 rows of 29 columns bind 50 × 29 = 1450 parameters in the second statement.
    EXPECT_EQ(connection.Bound.size(), 1450u);

    NotificationExpressionValuePersistencySql values(connection);
    std::array<NotificationExpressionValueEntry, 100> entries{};
    connection.AffectedRows = 100;
    values.BulkInsertExpressionValues(entries);
    EXPECT_EQ(connection.Prepared.size(), 3u);
    EXPECT_EQ(connection.Bound.size(), 300u);
    // Numbering runs across the whole statement, so 100 rows of 3 end at parameter 300 rather than
    // restarting per row.
    EXPECT_EQ(connection.Bound.back().first, 300);
}

}  // namespace
}  // namespace sqltest
