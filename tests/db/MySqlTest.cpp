/*
 * Runs the connection layer against a real MySQL-compatible server named by an environment
 * variable, and skips every test when it is unset. The fixture gives each test a fresh scratch
 * database with Parent and Child tables linked by a foreign key. The tests cover refused logins
 * and missing servers, foreign key checks per connection, the range check on times, and rebinding
 * a statement that is run again. They also cover how a lost session is reported and retried
 * outside and inside a transaction. The last test starts and stops a private server through a
 * script, so the session is lost for real.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DbTestSupport.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"
#include "db/DbExceptions.h"
#include "db/Retry.h"
#include "db/Transaction.h"

using namespace db;

namespace dbtest {

namespace {

class MySqlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, so without a server no database is created and the test
        // body is skipped.
        if (MySqlTestUri().empty()) {
            GTEST_SKIP() << "QUINDLE_TEST_MYSQL_URI is not set: run ./test.sh, or scripts/test-peers start DIR "
                            "and source DIR/environment, to run the MySQL tests";
        }
        m_database = std::make_unique<TestDatabase>(Target::MySql);
        m_connection = m_database->Connect();
        RunSql(*m_connection, "CREATE TABLE Parent(Id INTEGER PRIMARY KEY) ENGINE=InnoDB");
        // The foreign key and the INT UNSIGNED Stamp column are what
        // ForeignKeyChecksCanBeTurnedOffPerFactory and TimesAreNeverCutToFitAColumn probe.
        RunSql(*m_connection,
               "CREATE TABLE Child(Id INTEGER PRIMARY KEY AUTO_INCREMENT, ParentId INTEGER NOT NULL, "
               "Stamp INT UNSIGNED NULL, FOREIGN KEY (ParentId) REFERENCES Parent(Id)) ENGINE=InnoDB");
    }

    int64_t Count(Connection& connection, const std::string& table) {
        // The table name is pasted into the SQL as given. The count comes from the single row the
        // query returns.
        auto rows = PrepareSqlText(connection, "SELECT count(*) FROM " + table)->Execute();
        EXPECT_TRUE(rows->Next());
        return rows->GetInt64(0).Value();
    }

    void AddParent(Connection& connection, int32_t id) {
        // ?1 is the placeholder that index 1 of SetInt32 binds.
        auto insert = PrepareSqlText(connection, "INSERT INTO Parent(Id) VALUES (?1)");
        insert->SetInt32(1, id);
        insert->Execute();
    }

    // Ends the connection's session from another one, as a server restart would.
    void KillSession(Connection& connection) {
        // Reads the session's server-side id over the connection itself, then kills that session
        // from a second connection. The first connection only notices at its next statement.
        auto rows = PrepareSqlText(connection, "SELECT CONNECTION_ID()")->Execute();
        ASSERT_TRUE(rows->Next());
        auto admin = m_database->Connect();
        RunSql(*admin, "KILL CONNECTION " + std::to_string(rows->GetInt64(0).Value()));
    }

    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<Connection> m_connection;
};

// Rebuilds a MySQL URI from the parsed user, host and port of uri, with the given password and
// database. Query parameters of the original URI are not carried over.
std::string WithCredentials(const std::string& uri, const std::string& password, const std::string& database) {
    DatabaseUri parts = DatabaseUri::Parse(uri);
    return "mysql://" + parts.user + ":" + password + "@" + parts.host + ":" + parts.port + "/" + database;
}

}  // namespace

TEST_F(MySqlTest, RefusedLoginsAndMissingServers) {
    // The path of the base URI is "/database", so substr(1) gives the database name the
    // wrong-password case logs in to.
    const DatabaseUri base = DatabaseUri::Parse(MySqlTestUri());
    struct Case {
        const char* name;
        std::string uri;
        bool serverMissing;
    };
    const Case cases[] = {
        {"wrong password", WithCredentials(MySqlTestUri(), "Wrong-Password-42", base.path.substr(1)), false},
        {"unknown database", WithCredentials(MySqlTestUri(), base.password, "no_such_database"), false},
        // Port 1 on loopback: nobody listens there.
        {"no server", "mysql://" + base.user + ":" + base.password + "@127.0.0.1:1/x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            OpenConnectionFromUri(c.uri);
            ADD_FAILURE() << "no exception";
        } catch (const MySqlServerIsNotAvailableException& e) {
            EXPECT_TRUE(c.serverMissing) << e.what();
            EXPECT_TRUE(e.HasTimeLimit());
            EXPECT_EQ(e.TimeLimit(), 300u);
            EXPECT_FALSE(e.HasAttemptsLimit());
        } catch (const db::NoConnectionException& e) {
            EXPECT_FALSE(c.serverMissing) << e.what();
            EXPECT_EQ(std::string(e.what()).find("Wrong-Password-42"), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find(base.password), std::string::npos) << e.what();
        }
    }
}

TEST_F(MySqlTest, ForeignKeyChecksCanBeTurnedOffPerFactory) {
    // Connect(false) turns foreign key checks off for that connection only. An insert pointing at
    // the missing Parent row 42 fails on the checked connection, succeeds on the other, and still
    // succeeds after Reconnect opens a new session.
    auto checked = m_database->Connect(true);
    EXPECT_THROW(RunSql(*checked, "INSERT INTO Child(ParentId) VALUES (42)"), ForeignKeyConstraintException);
    auto unchecked = m_database->Connect(false);
    EXPECT_EQ(RunSql(*unchecked, "INSERT INTO Child(ParentId) VALUES (42)"), 1);
    // Also after the session is opened again.
    unchecked->Reconnect();
    EXPECT_EQ(RunSql(*unchecked, "INSERT INTO Child(ParentId) VALUES (43)"), 1);
}

TEST_F(MySqlTest, TimesAreNeverCutToFitAColumn) {
    AddParent(*m_connection, 1);
    auto insert = PrepareSqlText(*m_connection, "INSERT INTO Child(ParentId, Stamp) VALUES (1, ?1)");
    // 4294967295 is 2^32 − 1, the largest value of the INT UNSIGNED Stamp column, and is stored.
    // One more must fail with CheckConstraintException instead of being cut down to fit.
    insert->SetTime(1, 4294967295LL);
    EXPECT_EQ(insert->Execute()->GetAffectedRowCount(), 1);
    insert->SetTime(1, 4294967296LL);
    EXPECT_THROW(insert->Execute(), CheckConstraintException);
}

// One statement run again and again keeps its binding only while the kinds
// and places of its values stay: a value that changes kind, turns NULL or
// back, or outgrows its buffer arrives as given, also after a failed run.
TEST_F(MySqlTest, AStatementRunAgainWithValuesOfOtherKinds) {
    RunSql(*m_connection, "CREATE TABLE V(Id INTEGER PRIMARY KEY, A TEXT NULL, B BIGINT NULL, C DOUBLE NULL) "
                          "ENGINE=InnoDB");
    // Each row binds its own values and names the text the SELECT below should give for it, with
    // '-' for NULL.
    struct Row {
        int32_t id;
        std::function<void(Statement&)> bind;
        std::string stored;  // empty: the run fails (a duplicate key)
    };
    const std::string longText(5000, 'x');
    // Kinds change from row to row. Row 3 turns every value to NULL, row 4 puts a 5000-character
    // text into A and a text into the BIGINT column B, and the second use of id 1 hits the
    // duplicate key. The next row then binds an integer to the TEXT column.
    const std::vector<Row> rows = {
        {1, [](Statement& s) { s.SetString(2, "short"); s.SetInt64(3, 7); s.SetDouble(4, 0.5); }, "1|short|7|0.5"},
        {2, [](Statement& s) { s.SetString(2, "other"); s.SetInt64(3, 8); s.SetDouble(4, 1.5); }, "2|other|8|1.5"},
        {3, [](Statement& s) { s.SetNull(2); s.SetNull(3); s.SetNull(4); }, "3|-|-|-"},
        {4, [&longText](Statement& s) { s.SetString(2, longText); s.SetString(3, "42"); s.SetInt64(4, 3); },
         "4|" + longText + "|42|3"},
        {1, [](Statement& s) { s.SetString(2, "duplicate"); s.SetInt64(3, 1); s.SetDouble(4, 1); }, ""},
        {5, [](Statement& s) { s.SetInt64(2, 12); s.SetNull(3); s.SetDouble(4, 2.25); }, "5|12|-|2.25"},
        {6, [](Statement& s) { s.SetString(2, ""); s.SetInt64(3, -1); s.SetNull(4); }, "6||-1|-"},
    };
    auto insert = PrepareSqlText(*m_connection, "INSERT INTO V(Id, A, B, C) VALUES (?1, ?2, ?3, ?4)");
    std::string expected;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // The id is bound again on every row, so each Execute sees all four values set for that
        // row.
        insert->SetInt32(1, row.id);
        row.bind(*insert);
        // After the expected failure nothing is added to expected, so the failed run must leave no
        // row behind.
        if (row.stored.empty()) {
            EXPECT_THROW(insert->Execute(), UniqueKeyConstraintException);
            continue;
        }
        EXPECT_EQ(insert->Execute()->GetAffectedRowCount(), 1);
        expected += row.stored + "\n";
    }
    auto stored = PrepareSqlText(*m_connection,
                                 "SELECT CONCAT_WS('|', Id, IFNULL(A, '-'), IFNULL(B, '-'), IFNULL(C, '-')) FROM V "
                                 "ORDER BY Id")
                      ->Execute();
    std::string actual;
    while (stored->Next()) actual += stored->GetString(0).Value() + "\n";
    // Comparing all rows at once catches any value that kept a stale kind or was cut to an earlier
    // buffer size.
    EXPECT_EQ(actual, expected);
}

TEST_F(MySqlTest, LostSessionOutsideATransactionIsRetried) {
    // After the kill, the next statement reports the server as unavailable. ReopenConnection opens
    // a new session, and the same insert then goes through exactly once.
    KillSession(*m_connection);
    EXPECT_THROW(AddParent(*m_connection, 1), MySqlServerIsNotAvailableException);
    ReopenConnection(*m_connection);
    AddParent(*m_connection, 1);
    EXPECT_EQ(Count(*m_connection, "Parent"), 1);
}

// A retry of the failed statement alone on a new session would commit the
// rest of the transaction without its first part.
TEST_F(MySqlTest, LostSessionInsideATransactionFailsTheTransaction) {
    {
        // This transaction is never committed successfully; leaving the scope ends it.
        Transaction transaction(*m_connection, "first try");
        AddParent(*m_connection, 1);
        KillSession(*m_connection);
        EXPECT_THROW(AddParent(*m_connection, 2), MySqlServerIsNotAvailableException);
        // The new session has no open transaction. So the insert of 2 must fail with a DbException
        // asking to run the work again, rather than being run alone or reported as retryable.
        ReopenConnection(*m_connection);
        try {
            AddParent(*m_connection, 2);
            ADD_FAILURE() << "the statement ran outside its lost transaction";
        } catch (const MySqlServerIsNotAvailableException&) {
            ADD_FAILURE() << "must not be retried";
        } catch (const DbException& e) {
            EXPECT_NE(std::string(e.what()).find("run again"), std::string::npos) << e.what();
        }
        // Commit fails too. Parent stays empty because the server discarded the killed session's
        // uncommitted insert of 1.
        EXPECT_THROW(transaction.Commit(), DbException);
    }
    EXPECT_EQ(Count(*m_connection, "Parent"), 0);
    {
        // A new transaction on the same connection works normally after the failed one.
        Transaction transaction(*m_connection, "second try");
        AddParent(*m_connection, 1);
        AddParent(*m_connection, 2);
        transaction.Commit();
    }
    EXPECT_EQ(Count(*m_connection, "Parent"), 2);
}

// A private server of its own, stopped when the test ends.
class PrivateServer {
public:
    // Locates the script two directories above the data directory and starts a server in a private
    // temporary folder. It then reads the server's URI from the line starting with the export
    // prefix in the folder's environment file.
    PrivateServer() {
        const char* data = std::getenv("QUINDLE_TEST_DATA");
        if (data == nullptr) throw std::runtime_error("QUINDLE_TEST_DATA is not set");
        m_script = (std::filesystem::path(data).parent_path().parent_path() / "scripts" / "test-peers").string();
        m_dir = (m_folder.Path() / "peers").string();
        // When the command fails the constructor throws, so the destructor's Stop never runs for a
        // server that did not start.
        if (std::system(Command("start").c_str()) != 0) throw std::runtime_error("test-peers start failed");
        std::ifstream environment(m_dir + "/environment");
        const std::string prefix = "export QUINDLE_TEST_MYSQL_URI=";
        for (std::string line; std::getline(environment, line);) {
            // rfind at position 0 only tests whether the line starts with the prefix. When several
            // lines match, the last one wins.
            if (line.rfind(prefix, 0) == 0) m_uri = line.substr(prefix.size());
        }
    }
    // Stop may already have run in the test; each call, including this one, expects the script to
    // exit with 0.
    ~PrivateServer() { Stop(); }
    void Stop() { EXPECT_EQ(std::system(Command("stop").c_str()), 0); }
    const std::string& Uri() const { return m_uri; }

private:
    std::string Command(const std::string& verb) const {
        // Single quotes keep blanks in the paths from splitting the shell command. All output is
        // discarded.
        return "'" + m_script + "' " + verb + " '" + m_dir + "' >/dev/null 2>&1";
    }

    // Declared first, so the folder exists before the constructor body builds m_dir from it, and
    // outlives the destructor's Stop.
    TempFolder m_folder;
    std::string m_script;
    std::string m_dir;
    std::string m_uri;
};

// Once the session is reopened while a transaction was open, an insert must fail with a
// DbException asking to run the work again. It must not fail with the retryable
// MySqlServerIsNotAvailableException.
void ExpectLostTransaction(Connection& connection) {
    try {
        RunSql(connection, "INSERT INTO T VALUES (2)");
        ADD_FAILURE() << "no exception";
    } catch (const MySqlServerIsNotAvailableException& e) {
        ADD_FAILURE() << "retryable: " << e.what();
    } catch (const DbException& e) {
        EXPECT_NE(std::string(e.what()).find("run again"), std::string::npos) << e.what();
    }
}

// The real thing: the server stops while a transaction is open.
TEST_F(MySqlTest, StoppedServer) {
    PrivateServer server;
    auto connection = OpenConnectionFromUri(server.Uri());
    RunSql(*connection, "CREATE TABLE T(A INTEGER) ENGINE=InnoDB");
    connection->Begin();
    RunSql(*connection, "INSERT INTO T VALUES (1)");
    // The server stops while the insert of 1 is still uncommitted.
    server.Stop();

    EXPECT_THROW(RunSql(*connection, "INSERT INTO T VALUES (2)"), MySqlServerIsNotAvailableException);
    // ReopenConnection reports nothing even though the server is down.
    EXPECT_NO_THROW(ReopenConnection(*connection));  // the server is still gone: no failure here
    ExpectLostTransaction(*connection);
    // Rollback ends the lost transaction, so the statements below are no longer tied to it and
    // count as plain retryable work.
    connection->Rollback();
    // Still no server: reported as such, so that the caller goes on retrying.
    EXPECT_THROW(RunSql(*connection, "INSERT INTO T VALUES (2)"), MySqlServerIsNotAvailableException);
    EXPECT_NO_THROW(ReopenConnection(*connection));
    // Begin itself reaches the server, so with the server still stopped it throws the retryable
    // exception.
    EXPECT_THROW(connection->Begin(), MySqlServerIsNotAvailableException);
}

}  // namespace dbtest
