// Records that the migration leaves out on purpose are summed up in one
// warning line per table; each one is in the log at level Debug only, so a
// real statistics history does not flood the console. The line says where
// the records are at the level in force: in the log at level Debug, else
// how to have them logged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codebase/CodeBaseTableFactory.h"
#include "model/StatisticsFields.h"
#include "persistency/codebase/AccountStatisticsPersistencyCodeBase.h"
#include "tests/commands/database/migration/MigrationProgram.h"
#include "tests/support/ChildProgram.h"

namespace {

using migrationtest::MigrationProgramFolder;
using migrationtest::SplitLines;
using ::testing::HasSubstr;

constexpr int kDroppedRowsRunMs = 120000;
constexpr int kDroppedTokens = 12;

class DroppedRowsProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_program.Path("statdb"));
        CodeBaseTableFactory tables(m_program.Path("statdb"));
        AccountStatisticsPersistencyCodeBase statistics(tables);
        statistics.Open(nullptr);
        // Tokens that are no GUID, each with one update from 1970, written
        // in the reverse of their order: the walk meets the last record
        // first, so its place among the rows read is not its number.
        for (int i = kDroppedTokens - 1; i >= 0; --i) {
            StatisticsBookkeeping bookkeeping;
            bookkeeping.Timestamp = UnixTime::FromSeconds(1000 + i);
            bookkeeping.PartnerId = 4;
            StatisticsValues values;
            values.Set(StatisticsField::UsedStorage, Variant(int64_t{i}));
            statistics.UpdateCommonStatistics("not-a-guid-" + std::to_string(100 + i), "installation", bookkeeping,
                                              values, nullptr, nullptr);
        }
    }

    // The log at level Debug, or at the default level.
    void SetLogLevel(bool debug) const {
        const std::filesystem::path config = std::filesystem::path(m_program.Program()).parent_path() / "config.ini";
        std::filesystem::remove_all(m_program.Path("logs"));
        std::ofstream(config) << "[Logging]\nLogsLocation=" << m_program.Path("logs") << "\n"
                              << (debug ? "LoggingLevel=Debug\n" : "");
    }

    std::string Run(const std::string& table) {
        // Each run into targets of its own.
        std::vector<std::string> command = m_program.Migration("dropped-" + std::to_string(++m_runs));
        command.insert(command.end(), {"-only-one-table", table, "-codebase-statdb-path", m_program.Path("statdb")});
        testsupport::ChildProgram run(command);
        EXPECT_EQ(run.Wait(kDroppedRowsRunMs), 0) << run.Output();
        return run.Output();
    }

    static std::vector<std::string> WarningLines(const std::string& console) {
        std::vector<std::string> warnings;
        for (const std::string& line : SplitLines(console)) {
            if (line.find("Warning!") != std::string::npos) warnings.push_back(line);
        }
        return warnings;
    }

    size_t DebugLinesOf(const std::string& topic, const std::string& text) const {
        const std::vector<std::string> log = m_program.LogLines();
        return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
            return line.rfind("D [" + topic + "] Record number ", 0) == 0 && line.find(text) != std::string::npos;
        }));
    }

    MigrationProgramFolder m_program;
    int m_runs = 0;
};

struct LevelCase {
    bool debug;
    const char* where;  // the end of the warning line
    size_t debugLines;  // dropped records in the log
};

const LevelCase kLevelCases[] = {
    {true, "; each one is in the log at level Debug)", kDroppedTokens},
    {false,
     "; they were not written to the log, which is not at level Debug: with LoggingLevel=Debug in the Logging "
     "section of config.ini the migration logs each one)",
     0},
};

TEST_F(DroppedRowsProgramTest, CurrentStatisticsWithoutAGuidTokenGiveOneWarningLine) {
    for (const LevelCase& level : kLevelCases) {
        SCOPED_TRACE(level.debug ? "Debug" : "default level");
        SetLogLevel(level.debug);
        const std::vector<std::string> warnings = WarningLines(Run("stat"));
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
        EXPECT_THAT(warnings[0], HasSubstr("[CommonStatistics] Warning! "));
        EXPECT_THAT(warnings[0], HasSubstr(": 12 records without a GUID token were dropped (record numbers 12, 11, 10, "
                                           "9, 8 and 7 more" + std::string(level.where)));
        EXPECT_EQ(DebugLinesOf("CommonStatistics", "is not migrated: A token of 14 characters that is no GUID text"),
                  level.debugLines);
    }
}

TEST_F(DroppedRowsProgramTest, HistoryRowsOlderThanTheHistoryGiveOneWarningLine) {
    for (const LevelCase& level : kLevelCases) {
        SCOPED_TRACE(level.debug ? "Debug" : "default level");
        SetLogLevel(level.debug);
        const std::vector<std::string> warnings = WarningLines(Run("common_stat_history"));
        ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
        EXPECT_THAT(warnings[0], HasSubstr("[CommonStatisticsHistory] Warning! "));
        EXPECT_THAT(warnings[0], HasSubstr(": 12 history rows were not migrated: 12 older than 2012-01-01, 0 with a "
                                           "token that is not a GUID (record numbers 12, 11, 10, 9, 8 and 7 more" +
                                           std::string(level.where)));
        EXPECT_EQ(DebugLinesOf("CommonStatisticsHistory", "is older than 2012-01-01"), level.debugLines);
    }
}

}  // namespace
