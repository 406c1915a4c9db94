#include <gtest/gtest.h>

#include "core/logging/LogLevel.h"
#include "core/logging/LogLine.h"

namespace {

struct LineCase {
    platform::LocalDateTime time;
    int32_t level;
    int64_t threadId;
    std::string text;
    std::string expected;
};

TEST(LogLineTest, FormatsDateTimeLevelThreadAndOneLineText) {
    const LineCase cases[] = {
        {{2019, 7, 15, 10, 22, 33, 12345}, LogLevel::Warning, 4212, "text",
         "[2019-07-15 10:22:33.012345] [W] [04212] text\n"},
        // Microseconds of 0 leave the fraction out.
        {{2019, 7, 15, 10, 22, 33, 0}, LogLevel::Error, 4212, "text",
         "[2019-07-15 10:22:33] [E] [04212] text\n"},
        {{2019, 1, 2, 3, 4, 5, 1}, LogLevel::Debug, 123, "x",
         "[2019-01-02 03:04:05.000001] [D] [00123] x\n"},
        {{2040, 12, 31, 23, 59, 59, 999999}, LogLevel::Log, 1234567, "",
         "[2040-12-31 23:59:59.999999] [L] [1234567] \n"},
        // CR and LF each become one blank, so a record stays one line.
        {{2019, 7, 15, 0, 0, 0, 0}, LogLevel::Log, 1, "a\r\nb\nc\rd",
         "[2019-07-15 00:00:00] [L] [00001] a  b c d\n"},
        // Other control bytes a peer may send cannot reach a terminal; a tab
        // and bytes of other encodings stay.
        {{2019, 7, 15, 0, 0, 0, 0}, LogLevel::Log, 1, "n\x1b[2Jx\x01y\x7f\tz\xe9",
         "[2019-07-15 00:00:00] [L] [00001] n?[2Jx?y?\tz\xe9\n"},
        {{2019, 7, 15, 0, 0, 0, 0}, 9, 1, "odd level",
         "[2019-07-15 00:00:00] [Undefined] [00001] odd level\n"},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(FormatLogLine(c.time, c.level, c.threadId, c.text), c.expected);
    }
}

TEST(LogLineTest, LevelNamesAndLetters) {
    const std::pair<std::string, int32_t> names[] = {
        {"Debug", 0}, {"Warning", 1}, {"Error", 2}, {"Log", 3}, {"debug", 4}, {"", 4}, {"None", 4}};
    for (const auto& [name, level] : names) EXPECT_EQ(ParseLogLevel(name), level) << name;
    const std::pair<int32_t, std::string> letters[] = {
        {0, "D"}, {1, "W"}, {2, "E"}, {3, "L"}, {4, "N"}, {7, "Undefined"}, {-1, "Undefined"}};
    for (const auto& [level, letter] : letters) EXPECT_EQ(LogLevelLetter(level), letter) << level;
}

}  // namespace
