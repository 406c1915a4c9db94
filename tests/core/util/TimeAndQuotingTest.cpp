#include "core/util/TimeAndQuoting.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>
#include <chrono>
#include <cstdlib>
#include <sstream>

TEST(TimeAndQuotingTest, QuoteText) {
    EXPECT_EQ(QuoteText("secret7", true), "\"*******\"");
    EXPECT_EQ(QuoteText("a\"b", false), "\"a\"b\"");
    EXPECT_EQ(QuoteText("", true), "\"\"");
}

TEST(TimeAndQuotingTest, JoinCommandLine) {
    EXPECT_EQ(JoinCommandLine({"a", "b c", ""}), "a \"b c\" \"\"");
    EXPECT_EQ(JoinCommandLine({}), "");
    EXPECT_EQ(JoinCommandLine({"", "x"}), "\"\" x");
}

TEST(TimeAndQuotingTest, WriteTimestampIsUtc) {
    setenv("TZ", "Pacific/Kiritimati", 1);  // UTC+14
    tzset();
    std::ostringstream stream;
    WriteTimestamp(stream, UnixTime::FromSeconds(0));
    stream << '|';
    WriteTimestamp(stream, UnixTime::FromSeconds(4102444799));  // after 2038
    EXPECT_EQ(stream.str(), "1970-01-01 00:00:00|2099-12-31 23:59:59");
    unsetenv("TZ");
    tzset();
}

TEST(TimeAndQuotingTest, CurrentUnixTimeIsSystemClock) {
    const int64_t before = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    const int64_t now = GetCurrentUnixTime().Seconds();
    const int64_t after = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(TimeAndQuotingTest, SleepForWaitsAndNegativeReturnsAtOnce) {
    // On a thread of its own, so that a negative count taken for a huge one
    // fails the test instead of hanging it.
    boost::thread negative([] { SleepFor(-5); });
    const bool returned = negative.try_join_for(boost::chrono::seconds(60));
    if (!returned) {
        negative.interrupt();
        negative.join();
    }
    EXPECT_TRUE(returned);
    const auto start = std::chrono::steady_clock::now();
    SleepFor(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

TEST(TimeAndQuotingTest, SleepForIsAnInterruptionPoint) {
    bool interrupted = false;
    boost::thread sleeper([&interrupted] {
        try {
            SleepFor(60000);
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    sleeper.interrupt();
    sleeper.join();
    EXPECT_TRUE(interrupted);
}
