/*
 * Checks that a console log record, started with a topic and filled by chained appends, is printed
 * as one "[Topic] ..." line. The tests cover the level word after the topic, the formats of
 * numbers and elapsed time, an empty record, and a record dropped by an exception, which still
 * writes its partial line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "commands/database/ConsoleLogRecord.h"

namespace {

using ::testing::MatchesRegex;

// Only level 1 adds "Warning! " and only level 2 adds "Error! ". Levels 0 and 3 print the bare
// text.
TEST(ConsoleLogRecordTest, LevelWordsFollowTheTopicOnTheConsoleOnly) {
    struct Case {
        int32_t level;
        const char* expected;
    };
    const Case cases[] = {
        {0, "[Topic] text\n"},
        {1, "[Topic] Warning! text\n"},
        {2, "[Topic] Error! text\n"},
        {3, "[Topic] text\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        // The record built by the chained appends is moved into FinishConsoleLogRecord, which
        // prints it.
        FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel("Topic", c.level).AppendText("text")));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << "level " << c.level;
    }
}

TEST(ConsoleLogRecordTest, NumbersAndElapsedTime) {
    testing::internal::CaptureStdout();
    // An unset optional prints as 0, as the regex below shows.
    OptionalValue<int32_t> unset;
    FinishConsoleLogRecord(std::move(StartConsoleLogRecord("T")
                                         .AppendElapsed(UniversalTimeNow() - std::chrono::milliseconds(2500))
                                         .AppendInt(-5)
                                         .AppendText(" ")
                                         .AppendInt(unset)
                                         .AppendText(" ")
                                         .AppendUInt64(18446744073709551615ull)));
    const std::string console = testing::internal::GetCapturedStdout();
    // Elapsed time is printed in seconds with four decimals inside parentheses, and the largest
    // 64-bit unsigned value is printed in full.
    EXPECT_THAT(console,
                MatchesRegex("\\[T\\] \\([0-9]+\\.[0-9][0-9][0-9][0-9]s\\) -5 0 18446744073709551615\n"));
    // Seconds since a start 2.5 s back; the upper bound only tells a wrong
    // unit from a slow machine.
    const double seconds = std::stod(console.substr(console.find('(') + 1));
    // The start was set 2.5 s back, so no smaller value is possible.
    EXPECT_GE(seconds, 2.5);
    EXPECT_LT(seconds, 62.5);
}

TEST(ConsoleLogRecordTest, EmptyRecordAndAnExceptionLeaveFinishedLines) {
    testing::internal::CaptureStdout();
    // An empty record still prints its topic and the space after it.
    FinishConsoleLogRecord(StartConsoleLogRecord("Empty"));
    try {
        auto record = StartConsoleLogRecord("Failing");
        record.AppendText("partial");
        // The record is destroyed during unwinding and still ends its partial line with a newline.
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Empty] \n[Failing] partial\n");
}

}  // namespace
