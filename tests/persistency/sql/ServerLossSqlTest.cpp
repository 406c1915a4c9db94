#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "db/Retry.h"
#include "db/Transaction.h"
#include "persistency/schema/NotificationDatabaseSchema.h"
#include "persistency/sql/NotificationQueuePersistencySql.h"
#include "persistency/sql/NotificationRuleStatePersistencySql.h"
#include "tests/support/FakeClock.h"

namespace sqltest {
namespace {

class ServerLossSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareNotificationDatabaseSchema(); }

    // Ends the connection's session from another one, as a server that went
    // away does (the shared test server itself keeps serving other suites).
    void KillSession() {
        auto rows = db::PrepareSqlText(*m_connection, "SELECT CONNECTION_ID()")->Execute();
        ASSERT_TRUE(rows->Next());
        auto admin = m_database->Connect();
        db::PrepareSqlText(*admin, "KILL CONNECTION " + std::to_string(rows->GetInt64(0).Value()))->Execute();
    }
};

TEST_P(ServerLossSqlTest, LostSessionOutsideATransactionIsReopenedAndRetried) {
    ScopedFakeClock clock;
    NotificationRuleStatePersistencySql states(*m_connection);
    states.SetRuleRevision(1, 4);
    KillSession();
    EXPECT_EQ(states.GetRuleRevision(1), 4);
    EXPECT_EQ(clock.Sleeps(), std::vector<int64_t>{2});

    // A plain insert that failed with the session is repeated only after its
    // row was looked for: one row, not two.
    NotificationQueuePersistencySql queue(*m_connection, 1);
    NotificationQueueItem item;
    item.TransportId = 3;
    item.Body = "body";
    KillSession();
    const int32_t id = queue.AddQueueItem(item);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM NotificationQueue"), 1);
    EXPECT_EQ(QueryInt("SELECT Id FROM NotificationQueue"), id);
}

// The server rolled the transaction back with the session: running the
// statement alone on a new session would commit half of it.
TEST_P(ServerLossSqlTest, LostSessionInsideATransactionFailsTheTransaction) {
    ScopedFakeClock clock;
    NotificationRuleStatePersistencySql states(*m_connection);
    {
        db::Transaction transaction(*m_connection, "rule states");
        states.SetRuleRevision(1, 1);
        KillSession();
        try {
            states.SetRuleRevision(2, 2);
            ADD_FAILURE() << "the statement ran outside its lost transaction";
        } catch (const db::MySqlServerIsNotAvailableException&) {
            ADD_FAILURE() << "reported as retryable";
        } catch (const db::DbException& failure) {
            EXPECT_THAT(failure.what(), ::testing::HasSubstr("run again"));
        }
        EXPECT_THROW(transaction.Commit(), db::DbException);
    }
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM NotificationRuleState"), 0);
}

// A statement larger than the server accepts is refused at once: it is not
// a lost server, and retrying it for five minutes would change nothing.
TEST_P(ServerLossSqlTest, StatementOverThePacketLimitFailsAtOnce) {
    ScopedFakeClock clock;
    NotificationQueuePersistencySql queue(*m_connection, 1);
    NotificationQueueItem item;
    item.Body = std::string(QueryInt("SELECT @@max_allowed_packet") + 1024, 'x');
    try {
        queue.AddQueueItem(item);
        FAIL() << "no exception";
    } catch (const db::MySqlServerIsNotAvailableException& failure) {
        ADD_FAILURE() << "reported as a lost server: " << failure.what();
    } catch (const db::DbException&) {
    }
    EXPECT_TRUE(clock.Sleeps().empty());
    // The connection serves the next statement.
    item.Body = "small";
    queue.AddQueueItem(item);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM NotificationQueue"), 1);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerLossSqlTest, ::testing::Values(Target::MySql), dbtest::PrintTarget);

}  // namespace
}  // namespace sqltest
