/*
 * Checks the exact SQL text each persistency prepares, using a FakeSqlConnection that records
 * every prepared statement in Prepared instead of running it. It also checks that the bulk inserts
 * refuse a reported row count that differs from the one they sent. All persistencies here share
 * one fake connection, so the recorded texts form a single list in call order, and each test reads
 * that list by index after a known sequence of calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSqlConnection.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/sql/AccountNodePersistencySql.h"
#include "persistency/sql/AccountPersistencySql.h"
#include "persistency/sql/AccountProfilePersistencySql.h"
#include "persistency/sql/AggregatedStatisticsPersistencySql.h"
#include "persistency/sql/StatisticsHistoryPersistencySql.h"

namespace sqltest {
namespace {

using ::testing::HasSubstr;

// The MySQL texts the account, node, profile and statistics statements
// send, as their descriptions render them.
TEST(AccountGoldenStatementTest, StatementsRenderTheirMySqlTexts) {
    // The fake runs nothing, so only the order of the calls below decides the order of the
    // Prepared list.
    FakeSqlConnection connection;
    AccountNodePersistencySql nodes(connection);
    AccountNodeInfo node;
    node.Id = 3;
    nodes.AddAccountNode(node);
    nodes.UpdateAccountNode(node);
    nodes.UpdateAccountNodeRole(3, 2);
    // With true the role is a literal in the text next to the bound storage node id, as the fourth
    // expected text shows; the home variant writes a different literal.
    nodes.EnumerateAccountIdsByStorageNodeId(5, true);
    nodes.EnumerateHomeAccountIdsByStorageNodeId(5);
    nodes.EnumerateAccountNodes();
    const std::vector<std::string> nodeTexts = {
        "INSERT INTO AccountNode(AccountId, StorageNodeId, StorageNodeGuid, NodeRole, Priority, Flags) VALUES (?, ?, "
        "?, ?, ?, ?)",
        "UPDATE AccountNode SET AccountId = ?, StorageNodeId = ?, StorageNodeGuid = ?, NodeRole = ?, Priority = ?, "
        "Flags = ? WHERE (AccountNode.Id = ?101)",
        "UPDATE AccountNode SET NodeRole = ? WHERE (AccountNode.Id = ?101)",
        "SELECT AccountId FROM AccountNode WHERE ((AccountNode.StorageNodeId = ?101) AND (AccountNode.NodeRole = 2)) "
        "ORDER BY AccountNode.Id ASC",
        "SELECT AccountId FROM AccountNode WHERE ((AccountNode.StorageNodeId = ?101) AND (AccountNode.NodeRole = 1)) "
        "ORDER BY AccountNode.Id ASC",
        "SELECT Id, AccountId, StorageNodeId, StorageNodeGuid, NodeRole, Priority, Flags FROM AccountNode",
    };
    // Asserting the count first keeps the index loop from reading past the end of Prepared when a
    // call prepared more or fewer statements.
    ASSERT_EQ(connection.Prepared.size(), nodeTexts.size());
    for (size_t i = 0; i < nodeTexts.size(); ++i) EXPECT_EQ(connection.Prepared[i], nodeTexts[i]);

    // Cleared so that the next three statements sit at indexes 0, 1 and 2.
    connection.Prepared.clear();
    AccountProfilePersistencySql profiles(connection);
    profiles.RemoveAccountProfile(4);
    StatisticsHistoryPersistencySql history(connection);
    // 86400 seconds is one day after the epoch; only the statement text is checked, not the date.
    history.GetClosestStatisticsHistoricalDate(UnixTime::FromSeconds(86400));
    AggregatedStatisticsPersistencySql aggregates(connection);
    aggregates.DeleteAggregate(9);
    EXPECT_EQ(connection.Prepared[0], "DELETE FROM AccountProfile WHERE (AccountProfile.Id = ?101)");
    EXPECT_EQ(connection.Prepared[1],
              "SELECT HistoricalDate FROM CommonStatisticsHistory WHERE (CommonStatisticsHistory.HistoricalDate <= "
              "?101) ORDER BY CommonStatisticsHistory.HistoricalDate DESC LIMIT 1");
    EXPECT_EQ(connection.Prepared[2], "DELETE FROM Aggregate WHERE (Aggregate.Id = ?101)");
}

// A bulk insert that reports another row count than it sent is an error
// naming the class.
TEST(AccountGoldenStatementTest, BulkInsertsCheckTheirRowCount) {
    FakeSqlConnection connection;
    // Every statement now reports 99 affected rows, one short of the 100 a full collection holds,
    // which the message renders as 99!=100.
    connection.AffectedRows = 99;
    AccountNodePersistencySql nodes(connection);
    // Default rows, exactly one full collection; their content does not matter because the fake
    // executes nothing.
    std::vector<AccountNodeInfo> nodeRows(AccountNodePersistencySql::BulkInsertCollectionSize);
    try {
        nodes.AddAccountNodesBulk(nodeRows);
        ADD_FAILURE() << "no exception";
    } catch (const DatabaseLogicalException& e) {
        EXPECT_THAT(e.what(), HasSubstr("[AccountNodePersistencySql] Actually inserted row count is not equal to the "
                                        "bulk insert collection size: 99!=100"));
    }
    // The same fake keeps reporting 99, so the account bulk insert fails the same way.
    AccountPersistencySql accounts(connection, std::make_unique<persistency::SystemClock>());
    std::vector<AccountInfoWithPlacement> accountRows(AccountPersistencySql::BulkInsertCollectionSize);
    try {
        accounts.AddAccountsBulk(accountRows);
        ADD_FAILURE() << "no exception";
    } catch (const DatabaseLogicalException& e) {
        EXPECT_THAT(e.what(), HasSubstr("[AccountPersistencySql] Actually inserted row count"));
    }
    // One statement a collection, and nothing after the refused count.
    EXPECT_EQ(connection.Prepared.size(), 2u);
}

}  // namespace
}  // namespace sqltest
