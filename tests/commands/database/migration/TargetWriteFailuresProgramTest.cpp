// The real program writing into a target that takes no more: past the
// file-size limit it runs under, or on a full disk. The run ends saying
// which database could not be written and why, blames no record, and
// leaves neither its lock files nor its private copies behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/commands/database/migration/MigrationProgram.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/SmallDisk.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kFailureRunSeconds = 300;

std::string WrittenAuditDetails(int32_t i) {
    return "details of action " + std::to_string(i);
}

std::vector<std::string> EntriesBelow(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        names.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class TargetWriteFailuresProgramTest : public ::testing::Test {
protected:
    // The program keeps its private copies in the data folder, and any
    // temporary file in a folder of the case's own.
    TargetWriteFailuresProgramTest()
        : m_dataFolder("PROGRAMDATA", m_program.Path("programdata")), m_temporary(m_program.Path("tmp")) {
        fs::create_directories(m_program.Path("tmp"));
    }

    std::string StagingParent() const {
        return m_program.Path("programdata") + "/UnknownCompany/UnknownProduct/Temp";
    }

    testsupport::ProgramResult Run(const std::vector<std::string>& command,
                                   unsigned long fileSizeLimit = 0) const {
        testsupport::ProgramRunOptions options;
        options.timeLimitSeconds = kFailureRunSeconds;
        options.fileSizeLimitBytes = fileSizeLimit;
        return testsupport::RunProgram(command, options);
    }

    // The run failed on the audit database, named with the cause, and left
    // nothing of its own behind: the databases alone in their folder.
    void ExpectFailureNaming(const testsupport::ProgramResult& result, const std::string& database,
                             const std::string& cause) const {
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        EXPECT_THAT(result.err, HasSubstr("SQLite database \"" + database + "\": "));
        EXPECT_THAT(result.err, HasSubstr(cause));
        EXPECT_THAT(result.out + result.err, Not(HasSubstr("Current record")));
        EXPECT_THAT(result.out, Not(HasSubstr("\"audit\" migration transaction has been committed")));
        for (const std::string& name : EntriesBelow(fs::path(database).parent_path())) {
            EXPECT_EQ(fs::path(name).extension(), ".db") << name;
        }
        EXPECT_EQ(EntriesBelow(StagingParent()), std::vector<std::string>{});
    }

    migrationtest::MigrationProgramFolder m_program;
    testsupport::ScopedVariable m_dataFolder;
    testsupport::ScopedTemporaryFolder m_temporary;
};

// SIGXFSZ at its default disposition, as a shell leaves it: the program
// must turn the limit into a failed write itself. A whole run, so that
// all five targets are locked and a table is read from private copies
// when the audit database, the first, outgrows the limit.
TEST_F(TargetWriteFailuresProgramTest, AWritePastTheFileSizeLimitNamesTheDatabaseAndTheCause) {
    // The empty schemas take some 700 KiB; the audit rows twice the limit.
    constexpr unsigned long kFileSizeLimit = 1 << 20;
    constexpr int32_t kAuditRecords = 36000;
    for (const char* folder : {"statdb", "aggrdb", "targets"}) fs::create_directories(m_program.Path(folder));
    migrationtest::CreateEmptySources(m_program.Path("db"), m_program.Path("statdb"),
                                      m_program.Path("aggrdb"));
    migrationtest::WriteNumberedAudit(m_program.Path("db"), kAuditRecords, WrittenAuditDetails);
    // Without its index file the table is read from a private copy.
    fs::remove(m_program.Path("db") + "/account.x");
    std::vector<std::string> command = m_program.Migration("targets/limited");
    command.insert(command.end(), {"-codebase-statdb-path", m_program.Path("statdb"), "-codebase-aggrdb-path",
                                   m_program.Path("aggrdb")});
    const testsupport::ProgramResult result = Run(command, kFileSizeLimit);
    ExpectFailureNaming(result, m_program.Path("targets/limited-audit.db"), ": File too large");
}

// The disk fills before the first row goes in: the database had room for
// its rows (those of an earlier run, deleted), but not for the journal of
// the first insert. Neither that record nor any after it is at fault.
TEST_F(TargetWriteFailuresProgramTest, AFullDiskNamesTheDatabaseAndBlamesNoRecord) {
    const testsupport::SmallDisk disk("1m");
    if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    migrationtest::WriteNumberedAudit(m_program.Path("db"), 2000, WrittenAuditDetails);
    fs::remove(m_program.Path("db") + "/audit.x");
    const std::string database = disk.Folder() + "/full-audit.db";
    std::vector<std::string> command = m_program.Migration("full");
    for (size_t i = 0; i + 1 < command.size(); ++i) {
        if (command[i] == "-audit-db-uri") command[i + 1] = "sqlite://" + database;
    }
    command.insert(command.end(), {"-only-one-table", "audit"});
    const testsupport::ProgramResult first = Run(command);
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
    testsupport::ShellOutput("sqlite3 '" + database +
                             "' 'DELETE FROM Audit; DELETE FROM MigrationCommittedStep'");
    disk.Fill();
    const testsupport::ProgramResult full = Run(command);
    disk.Unfill();
    ExpectFailureNaming(full, database, ": database or disk is full");
}

}  // namespace
