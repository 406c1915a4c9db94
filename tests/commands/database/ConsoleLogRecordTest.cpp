#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "commands/database/ConsoleLogRecord.h"

namespace {

using ::testing::MatchesRegex;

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
        FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel("Topic", c.level).AppendText("text")));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << "level " << c.level;
    }
}

TEST(ConsoleLogRecordTest, NumbersAndElapsedTime) {
    testing::internal::CaptureStdout();
    OptionalValue<int32_t> unset;
    FinishConsoleLogRecord(std::move(StartConsoleLogRecord("T")
                                         .AppendElapsed(UniversalTimeNow())
                                         .AppendInt(-5)
                                         .AppendText(" ")
                                         .AppendInt(unset)
                                         .AppendText(" ")
                                         .AppendUInt64(18446744073709551615ull)));
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                MatchesRegex("\\[T\\] \\(0\\.00[0-9][0-9]s\\) -5 0 18446744073709551615\n"));
}

TEST(ConsoleLogRecordTest, EmptyRecordAndAnExceptionLeaveFinishedLines) {
    testing::internal::CaptureStdout();
    FinishConsoleLogRecord(StartConsoleLogRecord("Empty"));
    try {
        auto record = StartConsoleLogRecord("Failing");
        record.AppendText("partial");
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Empty] \n[Failing] partial\n");
}

}  // namespace
