#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "DbTestSupport.h"
#include "core/logging/Crc.h"
#include "db/ConnectionFactory.h"
#include "db/DatabaseKind.h"
#include "db/DbExceptions.h"
#include "db/QueryDescription.h"
#include "db/SQLiteInitializer.h"
#include "db/SqliteForeignKeys.h"

using namespace db;

namespace dbtest {

namespace {

std::unique_ptr<Connection> OpenSqlite(const std::string& path) {
    ConnectionParameters parameters;
    parameters.database = path;
    auto connection = SqliteConnectionFactory().CreateConnection(parameters);
    connection->Connect();
    return connection;
}

int64_t SingleInteger(Connection& connection, const std::string& sql) {
    auto rows = PrepareSqlText(connection, sql)->Execute();
    EXPECT_TRUE(rows->Next());
    return rows->GetInt64(0).Value();
}

}  // namespace

TEST(SqliteTest, RefusesToOpenWithoutInitializer) {
    EXPECT_FALSE(SQLiteInitializer::IsInitialized());
    try {
        OpenSqlite(":memory:");
        ADD_FAILURE() << "no exception";
    } catch (const DbException& e) {
        EXPECT_STREQ(e.what(),
                     "SQLite backend is not initialized. Please, ensure SQLiteInitializer object is created and "
                     "exists during program lifetime.");
    }
    {
        SQLiteInitializer outer(0);
        {
            SQLiteInitializer inner(3);
            EXPECT_EQ(SQLiteInitializer::Mode(), 3);
        }
        EXPECT_TRUE(SQLiteInitializer::IsInitialized());
        EXPECT_EQ(SQLiteInitializer::Mode(), 0);
        EXPECT_NO_THROW(OpenSqlite(":memory:"));
    }
    EXPECT_FALSE(SQLiteInitializer::IsInitialized());
}

TEST(SqliteTest, DamagedFilesAreReportedAsSuch) {
    SQLiteInitializer initializer(0);
    TempFolder folder;

    const std::string notADatabase = (folder.Path() / "text.db").string();
    std::ofstream(notADatabase) << std::string(5000, 'x');
    EXPECT_THROW(OpenSqlite(notADatabase), InvalidDatabaseFileException);

    EXPECT_THROW(OpenSqlite((folder.Path() / "missing" / "x.db").string()), db::NoConnectionException);

    // A table spread over many pages whose root page gets a wrong page type.
    const std::string damaged = (folder.Path() / "damaged.db").string();
    {
        auto connection = OpenSqlite(damaged);
        RunSql(*connection, "PRAGMA page_size = 4096");
        RunSql(*connection, "CREATE TABLE T(Name TEXT)");
        RunSql(*connection,
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               "INSERT INTO T SELECT printf('%.100c', 'a') || i FROM n");
    }
    {
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(4096);  // page 2, the table's root
        file.put('\x01');
    }
    auto connection = OpenSqlite(damaged);
    EXPECT_THROW(SingleInteger(*connection, "SELECT count(*) FROM T WHERE Name LIKE 'a%'"),
                 CorruptDatabaseException);
}

TEST(SqliteTest, Crc48IsTheMaskedCrc63OfTheBytes) {
    SQLiteInitializer initializer(0);
    auto connection = OpenSqlite(":memory:");
    EXPECT_EQ(SingleInteger(*connection, "SELECT crc48('123456789')"), 0x7DCE426F1623LL);
    EXPECT_EQ(SingleInteger(*connection, "SELECT crc48(X'313233343536373839')"), 0x7DCE426F1623LL);
    EXPECT_EQ(SingleInteger(*connection, "SELECT crc48('Zoë')"),
              static_cast<int64_t>(Crc63OfText("Zoë") & 0xFFFFFFFFFFFFULL));
    EXPECT_EQ(SingleInteger(*connection, "SELECT crc48(NULL) IS NULL"), 1);
    // Deterministic, so an index may be built over it.
    RunSql(*connection, "CREATE TABLE T(Name TEXT)");
    EXPECT_NO_THROW(RunSql(*connection, "CREATE INDEX IDX_T_Name ON T(crc48(Name))"));
}

TEST(SqliteTest, OneStatementPerText) {
    SQLiteInitializer initializer(0);
    auto connection = OpenSqlite(":memory:");
    EXPECT_THROW(PrepareSqlText(*connection, "SELECT 1; SELECT 2"), DbException);
    EXPECT_NO_THROW(PrepareSqlText(*connection, "SELECT 1;  "));
}

TEST(SqliteTest, ForeignKeySwitch) {
    SQLiteInitializer initializer(0);
    auto connection = OpenSqlite(":memory:");
    SetSqliteForeignKeys(*connection, true);
    EXPECT_EQ(SingleInteger(*connection, "PRAGMA foreign_keys"), 1);
    SetSqliteForeignKeys(*connection, false);
    EXPECT_EQ(SingleInteger(*connection, "PRAGMA foreign_keys"), 0);
    // The setting cannot change inside a transaction.
    connection->Begin();
    try {
        SetSqliteForeignKeys(*connection, true);
        ADD_FAILURE() << "no exception";
    } catch (const DbException& e) {
        EXPECT_STREQ(e.what(), "Failed to enable foreign keys in current context.");
    }
    connection->Rollback();
}

TEST(SqliteTest, InMemoryDatabasesArePrivate) {
    SQLiteInitializer initializer(0);
    auto first = OpenConnectionFromUri("sqlite://");
    auto second = OpenConnectionFromUri("sqlite://");
    RunSql(*first, "CREATE TABLE T(A INTEGER)");
    EXPECT_THROW(RunSql(*second, "SELECT * FROM T"), DbException);
}

TEST(SqliteTest, StatementsSurviveReconnectAndTheirConnection) {
    SQLiteInitializer initializer(0);
    TempFolder folder;
    auto connection = OpenSqlite((folder.Path() / "a.db").string());
    RunSql(*connection, "CREATE TABLE T(A INTEGER)");
    auto insert = PrepareSqlText(*connection, "INSERT INTO T(A) VALUES (?1)");
    insert->SetInt32(1, 1);
    insert->Execute();
    connection->Reconnect();
    insert->SetInt32(1, 2);
    EXPECT_EQ(insert->Execute()->GetAffectedRowCount(), 1);  // prepared again on the new session
    connection->Close();
    EXPECT_THROW(insert->Execute(), db::NoConnectionException);
    connection->Connect();
    EXPECT_EQ(SingleInteger(*connection, "SELECT sum(A) FROM T"), 3);
    connection.reset();
    EXPECT_THROW(insert->Execute(), db::NoConnectionException);
}

namespace {

// True once the thread sleeps in a system call: SQLite's busy handler
// waits for a lock by sleeping a little at a time.
bool WaitUntilSleeping(const std::atomic<pid_t>& thread) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        long number = -1;
        if (thread != 0 && std::ifstream("/proc/self/task/" + std::to_string(thread) + "/syscall") >> number) {
            if (number == SYS_nanosleep || number == SYS_clock_nanosleep) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

// A writer that finds the database locked waits for the lock up to the busy
// time-out (one minute); a short time-out would fail it while the other
// session is still committing.
TEST(SqliteTest, WriterWaitsForALockedDatabaseUpToAMinute) {
    SQLiteInitializer initializer(0);
    TempFolder folder;
    const std::string path = (folder.Path() / "busy.db").string();
    auto holder = OpenSqlite(path);
    RunSql(*holder, "CREATE TABLE T(A INTEGER)");
    auto waiter = OpenSqlite(path);
    EXPECT_EQ(SingleInteger(*waiter, "PRAGMA busy_timeout"), 60000);
    holder->Begin();
    RunSql(*holder, "INSERT INTO T(A) VALUES (1)");

    std::atomic<pid_t> writer{0};
    std::thread writing([&waiter, &writer] {
        writer = gettid();
        EXPECT_NO_THROW(RunSql(*waiter, "INSERT INTO T(A) VALUES (2)"));
    });
    // Released only once the writer is waiting for it.
    EXPECT_TRUE(WaitUntilSleeping(writer));
    holder->Commit();
    writing.join();
    EXPECT_EQ(SingleInteger(*waiter, "SELECT sum(A) FROM T"), 3);
}

TEST(DatabaseKindTest, ShortNames) {
    EXPECT_EQ(DatabaseKindToString(1), "br");
    EXPECT_EQ(DatabaseKindToString(2), "sa");
    EXPECT_EQ(DatabaseKindToString(3), "Undefined");
    EXPECT_EQ(DatabaseKindToString(0), "Undefined");
}

}  // namespace dbtest
