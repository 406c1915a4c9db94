#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/RetryableAction.h"
#include "db/RetryTimeLimit.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/support/FakeClock.h"

namespace {

using std::chrono::milliseconds;

TEST(RetryTimeLimitTest, LostMySqlServerAlwaysCarriesFiveMinutes) {
    const db::MySqlServerIsNotAvailableException failure("gone");
    EXPECT_TRUE(HasTimeLimit(failure));
    EXPECT_EQ(GetTimeLimit(failure), 300);
}

TEST(RetryTimeLimitTest, LostMySqlServerIsRetriedUntilFiveMinutesAfterTheFirstFailure) {
    ScopedFakeClock clock;
    logtest::DefaultLoggerCapture log;
    const milliseconds start = clock.Now();
    // The last failure comes just after the limit; the one before exactly at it.
    const std::vector<int64_t> failures{0, 100000, 200000, 300000, 300001};
    int runs = 0;
    int reconnects = 0;
    auto action = [&] {
        clock.AdvanceTo(start + milliseconds(failures.at(static_cast<size_t>(runs++))));
        throw db::MySqlServerIsNotAvailableException("Lost connection to MySQL server");
    };
    EXPECT_THROW(RunRetryable<db::MySqlServerIsNotAvailableException>(
                     action, [&reconnects] { ++reconnects; }),
                 db::MySqlServerIsNotAvailableException);
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(reconnects, 5);
    const std::vector<std::string> expected{
        "Retryable action failed: Lost connection to MySQL server. Retrying...",
        "Retryable action can't be redone! Time limit was reached: 5 attempts for 300 sec."};
    EXPECT_EQ(log.Texts(), expected);
}

// Other database failures are not the retried type and leave at once.
TEST(RetryTimeLimitTest, OtherDatabaseFailuresAreNotRetried) {
    ScopedFakeClock clock;
    int runs = 0;
    auto action = [&runs] {
        ++runs;
        throw db::DeadlockException("deadlock");
    };
    EXPECT_THROW(RunRetryable<db::MySqlServerIsNotAvailableException>(action),
                 db::DeadlockException);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(clock.Sleeps().empty());
}

}  // namespace
