/*
 * Runs the account node persistency against a real database built from the management schema. The
 * tests cover round trips and whole-row updates, the exact error texts for missing nodes, and
 * enumerations filtered by account, storage node and role. They also cover migration inserts that
 * keep their ids and, on MariaDB only, a deadlock between two sessions that must reach the caller
 * as an exception. The fixture builds the persistency over the base connection when one exists,
 * and Drain and NodeIds turn iterators into id vectors in query order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/AccountNodePersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Sets the four members every test varies; Id, Priority and Flags stay unset, so stored rows have
// them empty.
AccountNodeInfo Node(int32_t account, int32_t storageNode, const std::string& guid,
                     StorageNodeRole::Enum role = StorageNodeRole::Home) {
    AccountNodeInfo node;
    node.AccountId = account;
    node.StorageNodeId = storageNode;
    node.StorageNodeGuid = guid;
    node.NodeRole = role;
    return node;
}

class AccountNodeSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    void SetUp() override {
        SqlPersistencyTest::SetUp();
        // Created only when the base setup connected; the tests skip otherwise.
        if (m_connection) m_nodes = std::make_unique<AccountNodePersistencySql>(*m_connection);
    }
    void TearDown() override {
        // Released first because it was built over *m_connection, which belongs to the base
        // fixture.
        m_nodes.reset();
        SqlPersistencyTest::TearDown();
    }

    static std::vector<int32_t> Drain(std::unique_ptr<IForwardIterator<int32_t>> rows) {
        std::vector<int32_t> ids;
        int32_t id = 0;
        while (rows->Next(id)) ids.push_back(id);
        return ids;
    }
    // Collects each node's Id in the order the iterator yields them.
    static std::vector<int32_t> NodeIds(std::unique_ptr<IForwardIterator<AccountNodeInfo>> rows) {
        std::vector<int32_t> ids;
        AccountNodeInfo node;
        while (rows->Next(node)) ids.push_back(node.Id.Value());
        return ids;
    }

    std::unique_ptr<AccountNodePersistencySql> m_nodes;
};

TEST_P(AccountNodeSqlTest, NodesRoundTripAndUpdatesWriteEveryColumn) {
    if (!m_connection) GTEST_SKIP();
    AccountNodeInfo node = Node(1, 5, "guid-a", StorageNodeRole::Temporary);
    // A preset Id is ignored on add; the returned key is the database's.
    node.Id = 99;
    const int32_t id = m_nodes->AddAccountNode(node);
    EXPECT_NE(id, 99);
    AccountNodeInfo read = m_nodes->GetAccountNodeInfo(id);
    EXPECT_EQ(read.NodeRole, StorageNodeRole::Temporary);
    // Members that Node leaves unset read back as absent, not as zero.
    EXPECT_FALSE(read.Flags.IsPresent());
    EXPECT_FALSE(read.Priority.IsPresent());
    EXPECT_EQ(m_nodes->GetAccountNodeInfoByGuid("guid-a").Id.Value(), id);

    read.Priority = 7;
    // A flag set with only Locked set, which IsLocked reads back after the update.
    read.Flags = AccountNodeFlagSet().Set(AccountNodeFlags::Locked);
    m_nodes->UpdateAccountNode(read);
    read = m_nodes->GetAccountNodeInfo(id);
    EXPECT_EQ(read.Priority.Value(), 7);
    EXPECT_TRUE(read.IsLocked());
    // The role update touches only NodeRole, so the priority written just before survives.
    m_nodes->UpdateAccountNodeRole(id, StorageNodeRole::Cabs);
    read = m_nodes->GetAccountNodeInfo(id);
    EXPECT_EQ(read.NodeRole, StorageNodeRole::Cabs);
    EXPECT_EQ(read.Priority.Value(), 7);

    // Nothing is merged: an unset priority clears the stored one.
    read.Priority.Reset();
    m_nodes->UpdateAccountNode(read);
    EXPECT_FALSE(m_nodes->GetAccountNodeInfo(id).Priority.IsPresent());

    // Only the Locked bit is read back.
    for (const auto& [stored, word] : std::vector<std::pair<int, uint32_t>>{{3, 1u}, {2, 0u}}) {
        // With no WHERE clause this writes every row, and here there is only the one node.
        dbtest::RunSql(*m_connection, "UPDATE AccountNode SET Flags = " + std::to_string(stored));
        read = m_nodes->GetAccountNodeInfo(id);
        ASSERT_TRUE(read.Flags.IsPresent());
        EXPECT_EQ(read.Flags.Value().ToRaw(), word) << stored;
    }
}

TEST_P(AccountNodeSqlTest, FailuresNameTheNodeOrTheStatement) {
    if (!m_connection) GTEST_SKIP();
    const int32_t id = m_nodes->AddAccountNode(Node(1, 5, "guid-a"));
    // Built like the stored node but with no Id, so an update has no row to match.
    AccountNodeInfo withoutId = Node(1, 5, "guid-a");
    AccountNodeInfo moved = m_nodes->GetAccountNodeInfo(id);
    // Moving a stored node to another account is refused by a schema trigger, as checked below.
    moved.AccountId = 2;
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string prefix;
    };
    // Each case pairs a call that must throw EntityNotFoundException with the start of its
    // message; the update cases append the failed query after the prefix.
    const std::vector<Case> cases = {
        {"missing id", [&] { m_nodes->GetAccountNodeInfo(id + 7); },
         "Account node #" + std::to_string(id + 7) + " not found in the database"},
        {"missing guid", [&] { m_nodes->GetAccountNodeInfoByGuid("nope"); }, "Account node 'nope' not found in the database"},
        {"update without id", [&] { m_nodes->UpdateAccountNode(withoutId); }, "Entity to update was not found. Query: "},
        {"role of a missing node", [&] { m_nodes->UpdateAccountNodeRole(id + 7, 2); },
         "Entity to update was not found. Query: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(c.call(), db::EntityNotFoundException);
        // ErrorText is handed the call again, so each call has to fail the same way a second time.
        EXPECT_THAT(testsupport::ErrorText(c.call), StartsWith(c.prefix));
    }
    // The guid message is checked whole, with nothing appended.
    EXPECT_EQ(testsupport::ErrorText([&] { m_nodes->GetAccountNodeInfoByGuid("nope"); }),
              "Account node 'nope' not found in the database");
    // Guids are unique across nodes: guid-a is refused even for another account and storage node.
    EXPECT_THROW(m_nodes->AddAccountNode(Node(3, 6, "guid-a")), db::UniqueKeyConstraintException);
    EXPECT_THROW(m_nodes->UpdateAccountNode(moved), db::TriggerException);
    // After one removal the second finds no row and throws, naming the delete query.
    m_nodes->RemoveAccountNode(id);
    EXPECT_THAT(testsupport::ErrorText([&] { m_nodes->RemoveAccountNode(id); }),
                StartsWith("Entity to delete was not found. Query: "));
}

TEST_P(AccountNodeSqlTest, EnumerationsFollowNodeIdsAndRoles) {
    if (!m_connection) GTEST_SKIP();
    // Storage node 5 holds n1, n2, n3 and the Reserve node, in that Id order; n4 sits on node 6.
    const int32_t n1 = m_nodes->AddAccountNode(Node(10, 5, "g1", StorageNodeRole::Cabs));
    const int32_t n2 = m_nodes->AddAccountNode(Node(20, 5, "g2", StorageNodeRole::Home));
    const int32_t n3 = m_nodes->AddAccountNode(Node(10, 5, "g3", StorageNodeRole::Cabs));
    const int32_t n4 = m_nodes->AddAccountNode(Node(10, 6, "g4", StorageNodeRole::Home));
    m_nodes->AddAccountNode(Node(30, 5, "g5", StorageNodeRole::Reserve));

    // true keeps only the Cabs rows on node 5, giving account 10 twice, once for n1 and once for
    // n3.
    EXPECT_THAT(Drain(m_nodes->EnumerateAccountIdsByStorageNodeId(5, true)), ElementsAre(10, 10));
    // false keeps every role, so the accounts of all four nodes on storage node 5 come in node Id
    // order, duplicates included.
    EXPECT_THAT(Drain(m_nodes->EnumerateAccountIdsByStorageNodeId(5, false)), ElementsAre(10, 20, 10, 30));
    // Only n2 is a Home node on storage node 5; n4 is Home but on node 6.
    EXPECT_THAT(Drain(m_nodes->EnumerateHomeAccountIdsByStorageNodeId(5)), ElementsAre(20));
    EXPECT_THAT(NodeIds(m_nodes->EnumerateAccountNodesByAccountId(10)), ElementsAre(n1, n3, n4));
    EXPECT_THAT(NodeIds(m_nodes->EnumerateAccountNodesByStorageNodeId(6)), ElementsAre(n4));
    EXPECT_EQ(NodeIds(m_nodes->EnumerateAccountNodes()).size(), 5u);
    (void)n2;

    AccountNodeInfo untouched = Node(1, 1, "keep");
    // An empty enumeration returns false without writing into its argument, so the guid stays
    // "keep".
    EXPECT_FALSE(m_nodes->EnumerateAccountNodesByAccountId(99)->Next(untouched));
    EXPECT_EQ(untouched.StorageNodeGuid, "keep");
}

TEST_P(AccountNodeSqlTest, MigrationInsertsKeepTheirIds) {
    if (!m_connection) GTEST_SKIP();
    std::vector<AccountNodeInfo> nodes;
    // One full collection: 100 rows with Ids 500 to 599, where even rows get a priority equal to
    // their index.
    for (int32_t i = 0; i < AccountNodePersistencySql::BulkInsertCollectionSize; ++i) {
        AccountNodeInfo node = Node(i, 5, "bulk-" + std::to_string(i));
        node.Id = 500 + i;
        if (i % 2 == 0) node.Priority = i;
        nodes.push_back(node);
    }
    m_nodes->AddAccountNodesBulk(nodes);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM AccountNode"), 100);
    // Id 542 is index 42, which is even, so its priority is 42; 543 is odd and was left unset.
    EXPECT_EQ(m_nodes->GetAccountNodeInfo(542).Priority.Value(), 42);
    EXPECT_FALSE(m_nodes->GetAccountNodeInfo(543).Priority.IsPresent());

    AccountNodeInfo single = Node(7, 8, "single");
    single.Id = 3;
    // AddAccountNodeWithId writes the given Id 3 instead of letting the database choose.
    m_nodes->AddAccountNodeWithId(single);
    EXPECT_EQ(m_nodes->GetAccountNodeInfoByGuid("single").Id.Value(), 3);
    // Inserting the same row again repeats both the Id and the guid, and a unique key refuses it.
    EXPECT_THROW(m_nodes->AddAccountNodeWithId(single), db::UniqueKeyConstraintException);
}

// A deadlock ends the caller's transaction on the server: repeating the
// statement alone would commit half a transaction, so it reaches the caller
// as it is. Two MariaDB sessions lock two nodes in opposite order; the other
// session has done more work, so the server picks the persistency's session.
TEST_P(AccountNodeSqlTest, ADeadlockReachesTheCallersTransaction) {
    // The test reads INNODB_TRX and relies on server-side lock waits between two sessions, so
    // other backends skip it.
    if (!m_connection || !IsMySql()) GTEST_SKIP() << "MariaDB only";
    const int32_t first = m_nodes->AddAccountNode(Node(1, 5, "dead-1"));
    const int32_t second = m_nodes->AddAccountNode(Node(2, 5, "dead-2"));
    // A second, independent session on the same database, used to hold the opposite lock.
    std::unique_ptr<db::Connection> other = m_database->Connect();
    // The other session's server thread id, used below to spot its lock wait; -1 if the query
    // returns no row.
    const std::string otherSession = std::to_string([&] {
        auto rows = db::PrepareSqlText(*other, "SELECT CONNECTION_ID()")->Execute();
        return rows->Next() ? rows->GetInt64(0).Value() : -1;
    }());
    // The server finds the deadlock at once; a lock wait only bounds a hang,
    // so that a slow machine never turns the queued update into a time-out.
    for (db::Connection* session : {m_connection.get(), other.get()}) {
        dbtest::RunSql(*session, "SET SESSION innodb_lock_wait_timeout = 120");
    }

    // The persistency's session locks the first node inside an open transaction.
    m_connection->Begin();
    m_nodes->UpdateAccountNodeRole(first, StorageNodeRole::Cabs);
    other->Begin();
    // Fifty inserts make the other transaction the larger one, so the server picks the
    // persistency's session as the victim.
    for (int i = 0; i < 50; ++i) {
        dbtest::RunSql(*other, "INSERT INTO AccountNode(AccountId, StorageNodeId, StorageNodeGuid, NodeRole) VALUES (9, "
                               "9, 'bulk-" + std::to_string(i) + "', 1)");
    }
    // The other session now holds the second node's lock.
    dbtest::RunSql(*other, "UPDATE AccountNode SET NodeRole = 3 WHERE Id = " + std::to_string(second));
    // Runs on its own thread because this update blocks on the first node's lock until the
    // persistency's transaction ends.
    auto waiting = std::async(std::launch::async, [&] {
        dbtest::RunSql(*other, "UPDATE AccountNode SET NodeRole = 3 WHERE Id = " + std::to_string(first));
    });
    // Wait until the other session queues behind the first node's lock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (QueryInt("SELECT COUNT(*) FROM INFORMATION_SCHEMA.INNODB_TRX WHERE trx_state = 'LOCK WAIT' AND "
                    "trx_mysql_thread_id = " + otherSession) != 1) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the other session never waited for the lock";
        // The server refreshes this table only when it was not read for 0.1 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    // The persistency now asks for the second node's lock, which closes the cycle; the deadlock
    // must surface as DeadlockException, not be repeated.
    EXPECT_THROW(m_nodes->UpdateAccountNodeRole(second, StorageNodeRole::Cabs), db::DeadlockException);
    // Rolling back releases the first node and lets the queued update in the other session finish.
    m_connection->Rollback();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // get() rethrows anything the queued update threw.
    waiting.get();
    other->Commit();
    // The persistency's first update went with its transaction.
    EXPECT_EQ(m_nodes->GetAccountNodeInfo(first).NodeRole, StorageNodeRole::Reserve);
    // Both nodes end with the role the other session wrote, since only its transaction committed.
    EXPECT_EQ(m_nodes->GetAccountNodeInfo(second).NodeRole, StorageNodeRole::Reserve);
}

QUINDLE_SQL_BACKENDS(AccountNodeSqlTest);

}  // namespace
}  // namespace sqltest
