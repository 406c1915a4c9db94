#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "commands/database/migration/MigrationDatabases.h"
#include "commands/database/migration/MigrationTargetLocks.h"
#include "tests/db/DbTestSupport.h"

namespace {

// Runs one after another into the same target, as a history moved in parts
// by a script: each run's lock must be free when the run before it has
// ended. A MariaDB server frees the named lock of a closed session only
// when it gets round to the disconnect, which may be after the next run
// has asked; many short runs in a row find that window.
TEST(MigrationTargetLocksTest, RunsOneAfterAnotherAreNeverRefused) {
    struct Target {
        const char* name;
        dbtest::Target kind;
    };
    const Target targets[] = {{"SQLite file", dbtest::Target::SqliteFile},
                              {"MariaDB", dbtest::Target::MySql}};
    constexpr int kRuns = 1000;
    for (const Target& target : targets) {
        SCOPED_TRACE(target.name);
        if (target.kind == dbtest::Target::MySql && dbtest::MySqlTestUri().empty()) {
            GTEST_SKIP() << "no MySQL test server";
        }
        dbtest::TestDatabase database(target.kind);
        std::string refusal;
        for (int run = 0; run < kRuns && refusal.empty(); ++run) {
            MigrationTargetLocks locks;
            try {
                locks.Lock(database.Uri(), MigrationStatisticsHistoryDatabase);
            } catch (const std::exception& error) {
                refusal = "run " + std::to_string(run) + ": " + error.what();
            }
        }
        EXPECT_EQ(refusal, "");
    }
}

}  // namespace
