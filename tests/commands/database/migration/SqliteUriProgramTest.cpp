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
#include "tests/support/ChildProgram.h"
#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kUriRunSeconds = 300;

std::string AuditDetails(int32_t i) { return "details " + std::to_string(i); }

// The audit table of the program folder's tables migrated into `uri`, the
// program started in `work`.
testsupport::ProgramResult MigrateAuditFrom(const migrationtest::MigrationProgramFolder& program,
                                            const std::string& work, const std::string& uri) {
    testsupport::ProgramRunOptions options;
    options.timeLimitSeconds = kUriRunSeconds;
    return testsupport::RunProgram({"/usr/bin/env", "-C", work, program.Program(), "cloud.sql.migration",
                                    "-codebase-db-path", program.Path("db"), "-audit-db-uri", uri,
                                    "-only-one-table", "audit"},
                                   options);
}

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
        const testsupport::ProgramResult result = MigrateAuditFrom(program, work, test.uri);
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

std::vector<std::string> WorkFolderFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Texts that SQLite would read as its own URI form ("file:..."), and one
// whose decoded NUL would cut the name short (so that the lock file and
// the database became one file, and the lock's removal took the
// database): the first are the files they name, in the working folder;
// the last is refused before anything is made.
TEST(SqliteUriProgramTest, NamesSqliteWouldReadOtherwiseAreTheFilesTheyNameOrRefused) {
    migrationtest::MigrationProgramFolder program;
    migrationtest::WriteNumberedAudit(program.Path("db"), 3, AuditDetails);
    struct Case {
        std::string uri;
        std::string file;     // "" when the URI is refused
        std::string refusal;  // a part of the error
    };
    const Case cases[] = {
        {"sqlite://file:z.db", "file:z.db", ""},
        {"sqlite://file:zm.db?mode=memory", "file:zm.db?mode=memory", ""},
        {"sqlite://x%00y.db", "",
         "The database URI \"sqlite://x%00y.db\" holds a NUL byte (%00) in its file path: "
         "no name can hold one"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.uri);
        const std::string work = program.Path("work-" + std::to_string(&test - cases));
        fs::create_directories(work);
        const testsupport::ProgramResult result = MigrateAuditFrom(program, work, test.uri);
        if (test.file.empty()) {
            EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
            EXPECT_THAT(result.err, HasSubstr(test.refusal));
            EXPECT_THAT(result.out, Not(HasSubstr("committed")));
            EXPECT_EQ(WorkFolderFiles(work), std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_THAT(result.out, HasSubstr("  Path:     " + test.file + "\n"));
        EXPECT_EQ(WorkFolderFiles(work), std::vector<std::string>{test.file});
        // An absolute path, which the shell never reads as a URI.
        EXPECT_EQ(testsupport::ShellOutput("sqlite3 -batch -noheader '" + work + "/" + test.file +
                                           "' 'SELECT COUNT(*) FROM Audit' 2>&1"),
                  "3\n");
    }
}

// The lock file of such a target is named after the file written, so a
// second run into the same file, however its URI spells it, is refused.
TEST(SqliteUriProgramTest, AFileNamedLikeASqliteUriIsLockedUnderItsOwnName) {
    migrationtest::MigrationProgramFolder program;
    migrationtest::WriteNumberedAudit(program.Path("db"), 3, AuditDetails);
    const std::string work = program.Path("work");
    fs::create_directories(work);
    const auto run = [&](const std::string& uri) {
        return std::vector<std::string>{"/usr/bin/env",
                                        "-C",
                                        work,
                                        program.Program(),
                                        "cloud.sql.migration",
                                        "-codebase-db-path",
                                        program.Path("db"),
                                        "-audit-db-uri",
                                        uri,
                                        "-only-one-table",
                                        "audit"};
    };
    testsupport::ChildProgram first(run("sqlite://file:z.db"));
    // Every target is open and locked once the last one is.
    ASSERT_TRUE(first.WaitForText("Database \"statistics history\"", kUriRunSeconds * 1000))
        << first.Output();
    first.Pause();
    EXPECT_TRUE(fs::exists(work + "/file:z.db-migration.lock"));
    testsupport::ChildProgram second(run("sqlite://./file:z.db"));
    EXPECT_EQ(second.Wait(kUriRunSeconds * 1000), 1) << second.Output();
    EXPECT_THAT(second.Output(), HasSubstr("(" + work + "/file:z.db) is being migrated by another run"));
    first.Resume();
    EXPECT_EQ(first.Wait(kUriRunSeconds * 1000), 0) << first.Output();
    EXPECT_EQ(WorkFolderFiles(work), std::vector<std::string>{"file:z.db"});
}

}  // namespace
