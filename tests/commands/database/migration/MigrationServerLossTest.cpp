// The real program against the MariaDB test server, while a second client
// takes its connection away or holds a lock on its target table: the run
// ends with exit code 1 and a clear error, the database holds nothing of the
// table, and a rerun writes every row once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codebase/CodeBaseTableFactory.h"
#include "db/ConnectionParameters.h"
#include "persistency/codebase/ManagementAuditPersistencyCodeBase.h"
#include "tests/commands/database/migration/MigrationProgram.h"
#include "tests/support/ProgramRun.h"

namespace {

using migrationtest::MigrationProgramFolder;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kServerLossRunMs = 300000;

std::string ServerLossAuditDetails(int32_t i) { return "details " + std::to_string(i); }

class MigrationServerLossTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (dbtest::MySqlTestUri().empty()) GTEST_SKIP() << "no MySQL test server";
        m_server = std::make_unique<dbtest::TestDatabase>(dbtest::Target::MySql);
        m_uri = db::DatabaseUri::Parse(m_server->Uri());
        // The client reads the password from a file, not its command line.
        std::ofstream(m_program.Path("client.cnf"))
            << "[client]\nhost=" << m_uri.host << "\nport=" << m_uri.port << "\nuser=" << m_uri.user
            << "\npassword=" << m_uri.password << "\n";
    }

    // The mariadb client on the scratch database: rows tab-separated.
    std::vector<std::string> ClientCommand(const std::string& sql) const {
        return {"/usr/bin/mariadb", "--defaults-extra-file=" + m_program.Path("client.cnf"), "--unbuffered", "-N", "-B",
                m_uri.path.substr(1), "-e", sql};
    }

    std::string Client(const std::string& sql) const {
        testsupport::ChildProgram client(ClientCommand(sql));
        client.Wait(60000);
        return client.Output();
    }

    // The program's migration of one table into the scratch database.
    std::vector<std::string> Migration(const std::string& uriArgument, const std::string& table) const {
        std::vector<std::string> command = m_program.Migration("loss");
        for (size_t i = 0; i + 1 < command.size(); ++i) {
            if (command[i] == uriArgument) command[i + 1] = m_server->Uri();
        }
        command.insert(command.end(), {"-only-one-table", table});
        return command;
    }

    MigrationProgramFolder m_program;
    std::unique_ptr<dbtest::TestDatabase> m_server;
    db::DatabaseUri m_uri;
};

// Every session of the program on the scratch database is killed while the
// table's transaction is open, after its 10,000th record: the program is held
// (SIGSTOP) from the moment it reports that record until the server has
// closed its sessions, so that the rows after it cannot all be written first.
TEST_F(MigrationServerLossTest, ALostConnectionMidTransactionIsAFailureAndTheRerunCompletesTheTable) {
    constexpr int32_t kRows = 20000;
    migrationtest::WriteNumberedAccounts(m_program.Path("db"), kRows);
    migrationtest::WriteNumberedAudit(m_program.Path("db"), kRows, ServerLossAuditDetails);
    struct LossCase {
        const char* table;
        const char* uriArgument;
        const char* sqlTable;
        const char* stepKey;
        const char* topic;
        const char* uniqueColumn;
    };
    const LossCase cases[] = {
        {"account", "-management-db-uri", "Account", "ACCOUNT", "[Account]", "Id"},
        {"audit", "-audit-db-uri", "Audit", "AUDIT", "[Audit]", "Timestamp"},
    };
    const std::string name = m_uri.path.substr(1);
    const std::string sessions =
        "SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" + name + "' AND ID <> CONNECTION_ID()";
    for (const LossCase& lossCase : cases) {
        SCOPED_TRACE(lossCase.table);
        const std::vector<std::string> command = Migration(lossCase.uriArgument, lossCase.table);
        {
            testsupport::ChildProgram run(command);
            ASSERT_TRUE(run.WaitForText("10000 records were processed\n", kServerLossRunMs)) << run.Output();
            run.Pause();
            const std::string killed = Client(sessions);
            ASSERT_FALSE(killed.empty());
            for (size_t begin = 0, end; (end = killed.find('\n', begin)) != std::string::npos; begin = end + 1) {
                Client("KILL CONNECTION " + killed.substr(begin, end - begin));
            }
            // The killed sessions leave the list once the server has closed them.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (Client(sessions) != "" && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            EXPECT_EQ(Client(sessions), "");
            run.Resume();
            EXPECT_EQ(run.Wait(kServerLossRunMs), 1) << run.Output();
            EXPECT_THAT(run.Output(), Not(HasSubstr("migration is finished!")));
            EXPECT_THAT(run.Output(), Not(HasSubstr("has been committed")));
            EXPECT_THAT(run.Output(), HasSubstr("Error: Command `cloud.sql.migration' failed: The transaction was "
                                                "lost with the database session and has to be run again as a whole"));
        }
        EXPECT_EQ(Client(std::string("SELECT COUNT(*) FROM ") + lossCase.sqlTable), "0\n");
        EXPECT_EQ(Client(std::string("SELECT COUNT(*) FROM MigrationCommittedStep WHERE StepKey = '") +
                         lossCase.stepKey + "'"),
                  "0\n");

        testsupport::ChildProgram rerun(command);
        EXPECT_EQ(rerun.Wait(kServerLossRunMs), 0) << rerun.Output();
        EXPECT_THAT(rerun.Output(), HasSubstr(std::string(lossCase.topic) + " ("));
        EXPECT_EQ(Client(std::string("SELECT COUNT(*), COUNT(DISTINCT ") + lossCase.uniqueColumn + ") FROM " +
                         lossCase.sqlTable),
                  std::to_string(kRows) + "\t" + std::to_string(kRows) + "\n")
            << lossCase.table;
    }
}

// A second client holds an uncommitted row with a key that the migration
// writes: both the batch and the record alone wait out the server's lock
// timeout, and the run ends with the server's text and nothing committed.
TEST_F(MigrationServerLossTest, ALockHeldByAnotherClientEndsTheRunWithAClearErrorAndNothingHalfCommitted) {
    constexpr int32_t kRows = 300;
    migrationtest::WriteNumberedAccounts(m_program.Path("db"), kRows);
    {
        testsupport::ChildProgram schema(Migration("-management-db-uri", "location"));
        ASSERT_EQ(schema.Wait(kServerLossRunMs), 0) << schema.Output();
    }
    {
        testsupport::ChildProgram blocker(
            ClientCommand("START TRANSACTION; INSERT INTO Account (Id, Name, Password, Token, Type, "
                          "CreationTime, ExpirationTime, "
                          "PartnerId, ProductId, LocationId, RemovalTime) VALUES (150, 'x', 'x', 'x', 1, 0, "
                          "0, 0, 0, 0, 0); "
                          "SELECT 'held'; SELECT SLEEP(120);"));
        ASSERT_TRUE(blocker.WaitForText("held\n", 60000)) << blocker.Output();
        testsupport::ChildProgram run(Migration("-management-db-uri", "account"));
        EXPECT_EQ(run.Wait(kServerLossRunMs), 1) << run.Output();
        EXPECT_THAT(run.Output(), HasSubstr("[Account] Warning! Warning: \"Lock wait timeout exceeded"));
        EXPECT_THAT(run.Output(), HasSubstr("Bulk inserting failed. Trying to insert by item...\n"));
        EXPECT_THAT(run.Output(), HasSubstr("[Account] Error! "));
        EXPECT_THAT(run.Output(), Not(HasSubstr("has been committed")));
        // Ending the client rolls its row back.
    }
    EXPECT_EQ(Client("SELECT COUNT(*) FROM Account; SELECT COUNT(*) FROM MigrationCommittedStep WHERE StepKey = "
                     "'ACCOUNT'"),
              "0\n0\n");
    testsupport::ChildProgram rerun(Migration("-management-db-uri", "account"));
    EXPECT_EQ(rerun.Wait(kServerLossRunMs), 0) << rerun.Output();
    EXPECT_EQ(Client("SELECT COUNT(*), MIN(Id), MAX(Id), SUM(Id = 150 AND Name = 'account150') FROM Account"),
              "300\t1\t300\t1\n");
}

}  // namespace
