// Two migrations into the same targets at once: the second is refused at
// its start, naming the target, and the first goes on undisturbed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/ConnectionParameters.h"
#include "tests/commands/database/migration/MigrationProgram.h"
#include "tests/support/ChildProgram.h"

namespace {

using migrationtest::MigrationProgramFolder;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kConcurrentRunMs = 300000;

TEST(ConcurrentRunsProgramTest, ASecondRunIntoTheSameTargetsIsRefusedAtItsStart) {
    MigrationProgramFolder program;
    // Enough that the first run is still at work when it is held.
    constexpr int32_t kAccounts = 5000;
    migrationtest::WriteNumberedAccounts(program.Path("db"), kAccounts);
    struct Backend {
        std::string name;
        std::vector<std::string> command;
        std::string target;
    };
    std::vector<Backend> backends;
    std::vector<std::string> sqlite = program.Migration("shared");
    sqlite.insert(sqlite.end(), {"-only-one-table", "account"});
    backends.push_back({"SQLite", sqlite, program.Path("shared-audit.db")});
    std::unique_ptr<dbtest::TestDatabase> server;
    if (!dbtest::MySqlTestUri().empty()) {
        server = std::make_unique<dbtest::TestDatabase>(dbtest::Target::MySql);
        std::vector<std::string> mariadb = sqlite;
        for (size_t i = 0; i + 1 < mariadb.size(); ++i) {
            if (mariadb[i].find("-db-uri") != std::string::npos) mariadb[i + 1] = server->Uri();
        }
        const db::DatabaseUri uri = db::DatabaseUri::Parse(server->Uri());
        backends.push_back({"MariaDB", mariadb, uri.path.substr(1)});
    }
    for (const Backend& backend : backends) {
        SCOPED_TRACE(backend.name);
        testsupport::ChildProgram first(backend.command);
        // The last target is opened: the first run holds all five.
        ASSERT_TRUE(first.WaitForText("Database \"statistics history\"", kConcurrentRunMs)) << first.Output();
        first.Pause();
        testsupport::ChildProgram second(backend.command);
        EXPECT_EQ(second.Wait(kConcurrentRunMs), 1) << second.Output();
        EXPECT_THAT(second.Output(), HasSubstr("is being migrated by another run"));
        EXPECT_THAT(second.Output(), HasSubstr(backend.target));
        EXPECT_THAT(second.Output(), Not(HasSubstr("start migration!")));
        first.Resume();
        EXPECT_EQ(first.Wait(kConcurrentRunMs), 0) << first.Output();
        EXPECT_THAT(first.Output(), HasSubstr("\"management\" migration transaction has been committed"));
        // No lock is left behind for the next run to trip over.
        for (const auto& entry : std::filesystem::directory_iterator(program.Path(""))) {
            EXPECT_NE(entry.path().extension(), ".lock") << entry.path();
        }
    }
}

}  // namespace
