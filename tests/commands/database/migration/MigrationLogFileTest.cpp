// The lines of a migration run as the log file holds them, beside the
// console: a run that fails on one record, and the run that completes it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/commands/database/migration/MigrationProgram.h"
#include "tests/support/ProgramRun.h"

namespace {

using migrationtest::MigrationProgramFolder;
using migrationtest::SplitLines;
using ::testing::MatchesRegex;

// Number of accounts written to the source; runs report a progress line at 10000 records and
// finish at 10050.
constexpr int32_t kLogFileAccounts = 10050;
// Limit passed to Wait for each child run, in milliseconds.
constexpr int kLogFileRunMs = 300000;

// The log lines a run added, from its start line to its end line.
std::vector<std::string> LogFileRunLines(const std::vector<std::string>& all, size_t from) {
    std::vector<std::string> run;
    for (size_t i = from; i < all.size(); ++i) {
        const std::string& line = all[i];
        // Lines that frame the command are dropped, so the golden lists hold only the migration's
        // own lines.
        if (line.find("Logging started") != std::string::npos || line.find("Logging finished") != std::string::npos ||
            line.find("{cloud.sql.migration} Command processing") != std::string::npos) {
            continue;
        }
        run.push_back(line);
    }
    return run;
}

// The console line of a log line: the level letter gives way to the level
// word that follows the topic on the console only.
std::string LogFileConsoleForm(const std::string& logLine) {
    // Expects at least two characters: the level letter and a separator, which substr(2) removes.
    const std::string text = logLine.substr(2);
    const char* word = logLine[0] == 'W' ? "Warning! " : logLine[0] == 'E' ? "Error! " : "";
    // L lines, and any line whose text does not start with a topic in brackets, appear on the
    // console as their bare text.
    if (*word == '\0' || text.empty() || text[0] != '[') return text;
    const size_t topicEnd = text.find("] ");
    // For example, "W [Account] Warning: x" becomes "[Account] Warning! Warning: x".
    return topicEnd == std::string::npos ? text : text.substr(0, topicEnd + 2) + word + text.substr(topicEnd + 2);
}

void ExpectLogFileGoldenLines(const std::vector<std::string>& lines, const std::vector<std::string>& expected,
                       const std::string& what) {
    ASSERT_EQ(lines.size(), expected.size()) << what << ":\n" << ::testing::PrintToString(lines);
    // MatchesRegex must match the whole line, so every pattern spells out its full line.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_THAT(lines[i], MatchesRegex(expected[i])) << what << " " << i;
}

class MigrationLogFileTest : public ::testing::Test {
protected:
    MigrationProgramFolder m_program;
};

TEST_F(MigrationLogFileTest, AFailedRunAndItsRerunWriteTheGoldenLinesToLogAndConsole) {
    migrationtest::WriteNumberedAccounts(m_program.Path("db"), kLogFileAccounts);
    // A first run creates the targets; then the management database gets an
    // account of its own in the last full batch before the 10,000th record.
    std::vector<std::string> command = m_program.Migration("golden");
    command.insert(command.end(), {"-only-one-table", "location"});
    // Runs only the location table first, so the account run below finds its targets in place.
    ASSERT_EQ(testsupport::ChildProgram(command).Wait(kLogFileRunMs), 0);
    const std::string management = m_program.Path("golden-management.db");
    testsupport::ShellOutput(
        "sqlite3 '" + management +
        "' \"INSERT INTO Account (Id, Name, Password, Token, Type, CreationTime, ExpirationTime, "
        "PartnerId, ProductId, LocationId, RemovalTime) VALUES (9950, 'x', 'x', 'x', 1, 0, 0, 0, 0, 0, "
        "0)\" 2>&1");

    // The patterns contain no '|', so it can serve as the separator between the expected lines.
    const std::string databases =
        "L Database \"audit\" \\(SQLite\\):|L   Path:     .*/golden-audit\\.db|"
        "L Database \"management\" \\(SQLite\\):|L   Path:     .*/golden-management\\.db|"
        "L Database \"notification\" \\(SQLite\\):|L   Path:     .*/golden-notification\\.db|"
        "L Database \"aggregation\" \\(SQLite\\):|L   Path:     .*/golden-aggregation\\.db|"
        "L Database \"statistics history\" \\(SQLite\\):|L   Path:     .*/golden-stat-history\\.db";
    std::vector<std::string> expectedStart;
    // The loop runs while begin <= size so that the last piece, with no '|' after it, is taken
    // too; a trailing '|' would add an empty pattern.
    for (size_t begin = 0, end; begin <= databases.size(); begin = end + 1) {
        end = databases.find('|', begin);
        if (end == std::string::npos) end = databases.size();
        expectedStart.push_back(databases.substr(begin, end - begin));
    }
    // These lines open both the failed run and the rerun.
    expectedStart.insert(expectedStart.end(), {
                                                   "L Table \"ACCOUNT\" migration is requested",
                                                   "L \\[Account\\] preparing for migration\\.\\.\\.",
                                                   "L \\[Account\\] start migration!",
                                                   "L \\[Account\\] \\([0-9]+\\.[0-9]{4}s\\) 10000 records were processed",
                                               });

    command = m_program.Migration("golden");
    command.insert(command.end(), {"-only-one-table", "account"});
    // The log file keeps lines from earlier runs, so only lines after this count belong to the new
    // run.
    size_t logged = m_program.LogLines().size();
    testsupport::ChildProgram failing(command);
    // Exit code 1 marks the failed run; its output is printed if the code differs.
    EXPECT_EQ(failing.Wait(kLogFileRunMs), 1) << failing.Output();
    const std::vector<std::string> failedLog = LogFileRunLines(m_program.LogLines(), logged);
    std::vector<std::string> expected = expectedStart;
    // The bulk insert fails first and is retried item by item, until account 9950 collides with
    // the row inserted above. The password and token are shown masked, the transaction rolls back,
    // and the command reports the failure.
    expected.insert(expected.end(),
                    {
                        "W \\[Account\\] Warning: \".*UNIQUE constraint failed: Account\\.Id.*\"\\. Bulk inserting "
                        "failed\\. Trying to insert by item\\.\\.\\.",
                        "E \\[Account\\] Error: \"UNIQUE constraint failed: Account\\.Id \\(SQLite error 1555\\)\"\\. "
                        "Current record: AccountAggregateInfo\\(Account: \\{ id=9950 name=\"account9950\" "
                        "password=\"\\*\\*\" token=\"\\*{9}\" .*removalTime=1970-01-01 00:00:00 \\}\\)",
                        "L Database \"management\" migration transaction is rolled back: nothing of this run is "
                        "kept in the database",
                        "E \\[Account\\] The record AccountAggregateInfo\\(.*id=9950 .*\\) cannot be migrated: "
                        "UNIQUE constraint failed: Account\\.Id \\(SQLite error 1555\\) \\(a row with the same key is "
                        "already in the target\\)",
                        "E \\{cloud\\.sql\\.migration\\} Command line processing failed \\([0-9]+\\): Command "
                        "`cloud\\.sql\\.migration' failed: \\[Account\\] The record AccountAggregateInfo\\(.*\\) "
                        "cannot be migrated: UNIQUE constraint failed: Account\\.Id \\(SQLite error 1555\\) \\(a row "
                        "with the same key is already in the target\\)",
                    });
    ExpectLogFileGoldenLines(failedLog, expected, "failed run, log");
    // The console holds every log line of the run, in the same order, with
    // the level word after the topic; the last line is the program's own
    // failure report on standard error.
    std::vector<std::string> failedConsole;
    // i + 1 < size leaves out the last log line, the command-line failure, which the console
    // replaces with its own report.
    for (size_t i = 0; i + 1 < failedLog.size(); ++i) {
        // The run's own error line carries the topic in its text, not as a
        // topic of the line.
        const bool runError = failedLog[i].find(" cannot be migrated: ") != std::string::npos;
        // Passing this line through LogFileConsoleForm would wrongly insert "Error! " after
        // "[Account] ".
        failedConsole.push_back(runError ? failedLog[i].substr(2) : LogFileConsoleForm(failedLog[i]));
    }
    const std::vector<std::string> consoleLines = SplitLines(failing.Output());
    // The one extra console line is the failure report on standard error.
    ASSERT_EQ(consoleLines.size(), failedConsole.size() + 1) << failing.Output();
    for (size_t i = 0; i < failedConsole.size(); ++i) EXPECT_EQ(consoleLines[i], failedConsole[i]) << i;
    EXPECT_THAT(consoleLines.back(),
                MatchesRegex("Error: Command `cloud\\.sql\\.migration' failed: \\[Account\\] The record .* cannot be "
                             "migrated: UNIQUE constraint failed: Account\\.Id \\(SQLite error 1555\\) \\(a row with "
                             "the same key is already in the target\\)"));
    // After the rollback, only the inserted row is in Account, and no committed step is recorded
    // for ACCOUNT.
    EXPECT_EQ(testsupport::ShellOutput("sqlite3 '" + management +
                                       "' \"SELECT COUNT(*) FROM Account; SELECT COUNT(*) FROM "
                                       "MigrationCommittedStep WHERE StepKey = 'ACCOUNT'\" 2>&1"),
              "1\n0\n");

    // Removes the conflicting row so that the same command can complete.
    testsupport::ShellOutput("sqlite3 '" + management + "' 'DELETE FROM Account' 2>&1");
    logged = m_program.LogLines().size();
    testsupport::ChildProgram rerun(command);
    EXPECT_EQ(rerun.Wait(kLogFileRunMs), 0) << rerun.Output();
    const std::vector<std::string> rerunLog = LogFileRunLines(m_program.LogLines(), logged);
    expected = expectedStart;
    expected.insert(expected.end(),
                    {
                        "L \\[Account\\] \\([0-9]+\\.[0-9]{4}s\\) migration is finished! 10050 records were processed",
                        "L Database \"management\" migration transaction is being committed\\.\\.\\.",
                        "L Database \"management\" migration transaction has been committed",
                    });
    // The rerun's log has the shared opening lines, then the finish line for all 10050 records and
    // the commit lines.
    ExpectLogFileGoldenLines(rerunLog, expected, "rerun, log");
    std::vector<std::string> rerunConsole;
    // The rerun has no W or E lines, so each console line is simply its log line without the level
    // letter.
    for (const std::string& line : rerunLog) rerunConsole.push_back(LogFileConsoleForm(line));
    EXPECT_EQ(SplitLines(rerun.Output()), rerunConsole);

    // A run over a committed table says so in the log as well.
    logged = m_program.LogLines().size();
    testsupport::ChildProgram skipped(command);
    EXPECT_EQ(skipped.Wait(kLogFileRunMs), 0) << skipped.Output();
    const std::vector<std::string> skippedLog = LogFileRunLines(m_program.LogLines(), logged);
    ASSERT_FALSE(skippedLog.empty());
    EXPECT_EQ(skippedLog.back(), "L Table \"ACCOUNT\" was committed by an earlier run; its migration is skipped");
    // The table still holds exactly the 10050 accounts from the rerun, with ids up to 10050.
    EXPECT_EQ(
        testsupport::ShellOutput("sqlite3 '" + management + "' 'SELECT COUNT(*), MAX(Id) FROM Account' 2>&1"),
        "10050|10050\n");
}

}  // namespace
