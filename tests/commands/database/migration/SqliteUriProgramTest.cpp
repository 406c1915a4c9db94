// The real program given a "sqlite://" URI in each form an operator writes:
// the database is the file the text after the scheme names, relative to
// the program's working folder unless it starts with "/", and nowhere else.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/commands/database/migration/MigrationProgram.h"
#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr int kUriRunSeconds = 300;

std::string AuditDetails(int32_t i) { return "details " + std::to_string(i); }

TEST(SqliteUriProgramTest, TheTextAfterTheSchemeIsTheFileItOpens) {
    migrationtest::MigrationProgramFolder program;
    fs::create_directories(program.Path("db"));
    migrationtest::WriteNumberedAudit(program.Path("db"), 3, AuditDetails);
    const std::string work = program.Path("work");
    fs::create_directories(work + "/rel/sub");
    struct Case {
        std::string uri;
        std::string shown;  // the "Path:" line
        std::string file;   // where the database must be
    };
    const Case cases[] = {
        {"sqlite://rel/sub/audit.db", "rel/sub/audit.db", work + "/rel/sub/audit.db"},
        {"sqlite://./dot.db", "./dot.db", work + "/dot.db"},
        {"sqlite://" + work + "/absolute.db", work + "/absolute.db", work + "/absolute.db"},
        {"sqlite://rel/sub/with%20blank.db", "rel/sub/with blank.db", work + "/rel/sub/with blank.db"},
        {"sqlite://rel/sub/host:5@x.db", "rel/sub/host:5@x.db", work + "/rel/sub/host:5@x.db"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.uri);
        testsupport::ProgramRunOptions options;
        options.timeLimitSeconds = kUriRunSeconds;
        const testsupport::ProgramResult result = testsupport::RunProgram(
            {"/usr/bin/env", "-C", work, program.Program(), "cloud.sql.migration", "-codebase-db-path",
             program.Path("db"), "-audit-db-uri", test.uri, "-only-one-table", "audit"},
            options);
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_THAT(result.out, HasSubstr("  Path:     " + test.shown + "\n"));
        ASSERT_TRUE(fs::is_regular_file(test.file));
        EXPECT_EQ(testsupport::ShellOutput("sqlite3 -batch -noheader '" + test.file + "' 'SELECT COUNT(*) FROM Audit'"),
                  "3\n");
    }
    // Nothing but the named files was made.
    std::vector<std::string> made;
    for (const auto& entry : fs::recursive_directory_iterator(work)) {
        if (entry.is_regular_file()) made.push_back(fs::relative(entry.path(), work).string());
    }
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"absolute.db", "dot.db", "rel/sub/audit.db", "rel/sub/host:5@x.db",
                                              "rel/sub/with blank.db"}));
}

}  // namespace
