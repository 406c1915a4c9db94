/*
 * Tests for RunRetryable. It runs an action, retries it while it throws the chosen exception type,
 * and waits between attempts with delays that double up to a cap. It calls an optional hook after
 * each caught failure. When an attempts limit or a time limit is reached it rethrows the last
 * failure. ScopedFakeClock supplies the time and records the requested sleeps, and the log capture
 * records the lines written, so each test checks the result, the run count, the waits and the log
 * text together. FailingAction and ConsumingAction script the failures.
 */
#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/logging/LogLevel.h"
#include "core/util/RetryableAction.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/support/FakeClock.h"

namespace {

using std::chrono::milliseconds;

// This line is logged only for the first failure of a run, however many retries follow.
const std::string kFailureLine = "Retryable action failed: lost. Retrying...";

// An action that fails with the given exception for its first `failures`
// runs and then returns the number of runs.
template <typename Failure>
struct FailingAction {
    int* runs;
    int failures;
    Failure failure;
    // runs is a pointer because RunRetryable works on copies of the action, and a counter held
    // inside a copy would be lost.
    int operator()() const {
        if (++*runs <= failures) throw failure;
        return *runs;
    }
};

// Deduces the exception type so each call site need not spell it out.
template <typename Failure>
FailingAction<Failure> Failing(int* runs, int failures, Failure failure) {
    return FailingAction<Failure>{runs, failures, std::move(failure)};
}

class RetryableActionTest : public ::testing::Test {
protected:
    // Each test gets a fake clock and a log capture, so a sleep or log line left unchecked shows
    // up in the emptiness checks.
    ScopedFakeClock m_clock;
    logtest::DefaultLoggerCapture m_log;
};

TEST_F(RetryableActionTest, SuccessAtOnceLogsNothingAndReturnsTheResult) {
    int runs = 0;
    const int result =
        RunRetryable<RetryableActionException>(Failing(&runs, 0, RetryableActionException("lost")));
    // The result is the run count returned by the action, 1 here.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(m_log.Records().empty());
    EXPECT_TRUE(m_clock.Sleeps().empty());
}

TEST_F(RetryableActionTest, TwoFailuresThenSuccessLogFailureOnceAndSuccessWithCount) {
    int runs = 0;
    int hooks = 0;
    const int result = RunRetryable<RetryableActionException>(
        Failing(&runs, 2, RetryableActionException("lost")), [&hooks] { ++hooks; });
    EXPECT_EQ(result, 3);
    EXPECT_EQ(hooks, 2);
    // The hook runs once per failure, and the waits start at 2 and double.
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<int64_t>{2, 4}));
    const std::vector<std::pair<int32_t, std::string>> expected{
        {LogLevel::Debug, kFailureLine}, {LogLevel::Debug, "Retryable action done on 2 attempt."}};
    EXPECT_EQ(m_log.Records(), expected);
}

TEST_F(RetryableActionTest, WaitsDoubleFromTwoAndStopAtTheCap) {
    struct Case {
        const char* name;
        RetryDelays delays;
        int failures;
        std::vector<int64_t> waits;
    };
    // The first wait is twice the initial delay and each later wait doubles until it reaches the
    // cap. By default 32768 is followed by 60000, since 65536 would pass the cap. With {1000,
    // 10000} the waits are 2000, 4000 and 8000, then 10000 held.
    const std::vector<Case> cases{
        {"default",
         {},
         18,
         {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 60000, 60000,
          60000}},
        {"slow client", {1000, 10000}, 5, {2000, 4000, 8000, 10000, 10000}},
        {"zero initial delay counts as one", {0, 60000}, 3, {2, 4, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFakeClock clock;
        int runs = 0;
        RunRetryable<RetryableActionException>(
            Failing(&runs, c.failures, RetryableActionException("lost")), NoRetryHook{},
            RetryableActionLimits::UnlimitedAttempts, c.delays);
        EXPECT_EQ(clock.Sleeps(), c.waits);
        EXPECT_EQ(runs, c.failures + 1);
    }
}

TEST_F(RetryableActionTest, AttemptsLimitAllowsThatManyRepetitionsThenRethrowsTheFailure) {
    struct Case {
        uint64_t limit;
        std::vector<int64_t> waits;
    };
    // A limit of n allows n retries, so the action runs n + 1 times with n waits before the
    // failure is rethrown.
    for (const Case& c : std::vector<Case>{{0, {}}, {1, {2}}, {3, {2, 4, 8}}}) {
        SCOPED_TRACE(c.limit);
        ScopedFakeClock clock;
        logtest::DefaultLoggerCapture log;
        int runs = 0;
        int hooks = 0;
        // Retrying the base class keeps the thrown subclass and its details.
        try {
            RunRetryable<RetryableActionException>(
                Failing(&runs, 1000, NoConnectionException("lost", 206, 3600)),
                [&hooks] { ++hooks; }, c.limit);
            ADD_FAILURE() << "no exception";
        } catch (const NoConnectionException& e) {
            EXPECT_EQ(e.Code(), 206);
            EXPECT_EQ(e.TimeLimit(), 3600u);
        }
        EXPECT_EQ(runs, static_cast<int>(c.limit) + 1);
        // The hook runs after every caught failure, including the last one before giving up.
        EXPECT_EQ(hooks, runs);
        EXPECT_EQ(clock.Sleeps(), c.waits);
        // Giving up logs the one failure line followed by the attempts-limit line.
        const std::vector<std::string> expected{
            kFailureLine, "Retryable action can't be redone! Attempts limit " +
                              std::to_string(c.limit) + " was reached."};
        EXPECT_EQ(log.Texts(), expected);
    }
}

// A failure at a given time after the first one, with or without a limit.
struct TimedFailure {
    int64_t at;
    std::optional<uint64_t> limitSeconds;
};

TEST_F(RetryableActionTest, TimeLimitCountsFromTheFirstFailureThatCarriesOne) {
    // -1 as uint64_t is the largest value, and tooLarge is the smallest count of seconds whose
    // milliseconds overflow int64_t. Both are expected to mean "never give up".
    const uint64_t negative = static_cast<uint64_t>(-1);
    const uint64_t tooLarge = static_cast<uint64_t>(INT64_MAX / 1000 + 1);
    struct Case {
        const char* name;
        std::vector<TimedFailure> failures;  // then the action succeeds
        uint64_t attemptsLimit;
        int runs;
        std::string lastLine;
    };
    // Trace for the second case: the 1 sec limit starts at the failure at 0. The failure at 1000
    // ms sits on the deadline and is retried, and the one at 1001 ms gives up after 3 runs. The
    // seconds in the message are the elapsed time truncated; in the fourth case that is 7, not the
    // limit of 1.
    const std::vector<Case> cases{
        {"limit 0 gives up on the next later failure",
         {{0, 0}, {2, 0}, {10, 0}},
         RetryableActionLimits::UnlimitedAttempts,
         2,
         "Retryable action can't be redone! Time limit was reached: 2 attempts for 0 sec."},
        {"the deadline itself is still in time",
         {{0, 1}, {1000, 1}, {1001, 1}},
         RetryableActionLimits::UnlimitedAttempts,
         3,
         "Retryable action can't be redone! Time limit was reached: 3 attempts for 1 sec."},
        {"failures without a limit do not start the clock",
         {{0, {}}, {50000, {}}, {100000, 1}, {100500, 1}, {101001, 1}},
         RetryableActionLimits::UnlimitedAttempts,
         5,
         "Retryable action can't be redone! Time limit was reached: 5 attempts for 1 sec."},
        {"a later failure's limit counts from the same start",
         {{0, 1000}, {5000, 1000}, {7000, 1}},
         RetryableActionLimits::UnlimitedAttempts,
         3,
         "Retryable action can't be redone! Time limit was reached: 3 attempts for 7 sec."},
        {"a negative limit never gives up",
         {{0, negative}, {1000000000, negative}, {2000000000, negative}},
         RetryableActionLimits::UnlimitedAttempts,
         4,
         "Retryable action done on 3 attempt."},
        {"a limit beyond the clock's range never gives up",
         {{0, tooLarge}, {1000000000, tooLarge}},
         RetryableActionLimits::UnlimitedAttempts,
         3,
         "Retryable action done on 2 attempt."},
        {"within the limit the action goes on to success",
         {{0, 10}, {9000, 10}},
         RetryableActionLimits::UnlimitedAttempts,
         3,
         "Retryable action done on 2 attempt."},
        {"the attempts test comes first",
         {{0, 0}, {5000, 0}},
         1,
         2,
         "Retryable action can't be redone! Attempts limit 1 was reached."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedFakeClock clock;
        logtest::DefaultLoggerCapture log;
        // start is fixed before any run, so each failure happens exactly at milliseconds after it.
        const milliseconds start = clock.Now();
        int runs = 0;
        auto action = [&] {
            const size_t index = static_cast<size_t>(runs++);
            // The run after the last scripted failure returns normally, so a case reaches success
            // when no limit stops it first.
            if (index == c.failures.size()) return;
            const TimedFailure& failure = c.failures[index];
            clock.AdvanceTo(start + milliseconds(failure.at));
            if (failure.limitSeconds) {
                throw RetryableActionException("lost", 241, *failure.limitSeconds);
            }
            throw RetryableActionException("lost");
        };
        // The catch swallows the final rethrow for cases that give up.
        try {
            RunRetryable<RetryableActionException>(action, NoRetryHook{}, c.attemptsLimit);
        } catch (const RetryableActionException&) {
        }
        EXPECT_EQ(runs, c.runs);
        const std::vector<std::string> texts = log.Texts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts.front(), kFailureLine);
        EXPECT_EQ(texts.back(), c.lastLine);
        EXPECT_EQ(texts.size(), 2u);  // one failure line, one closing line
    }
}

// Exceptions that do not derive from the retried type escape on the first run, with no hook, log
// or sleep.
TEST_F(RetryableActionTest, OtherExceptionsPassThroughUntouched) {
    int runs = 0;
    int hooks = 0;
    auto countHooks = [&hooks] { ++hooks; };
    EXPECT_THROW(RunRetryable<RetryableActionException>(
                     Failing(&runs, 5, std::runtime_error("disk full")), countHooks),
                 std::runtime_error);
    // The runs counter carries over, so the second call below brings it to 2.
    EXPECT_EQ(runs, 1);
    // The base class is not retried where only the subclass is.
    EXPECT_THROW(RunRetryable<NoConnectionException>(
                     Failing(&runs, 5, RetryableActionException("lost")), countHooks),
                 RetryableActionException);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(hooks, 0);
    EXPECT_TRUE(m_log.Records().empty());
    EXPECT_TRUE(m_clock.Sleeps().empty());
}

// A throwing hook ends the loop with its own exception. The failure line is already logged, but no
// wait happens.
TEST_F(RetryableActionTest, HookFailureReplacesTheRetriedFailure) {
    int runs = 0;
    auto hook = [] { throw std::logic_error("reconnect failed"); };
    try {
        RunRetryable<RetryableActionException>(Failing(&runs, 5, RetryableActionException("lost")),
                                               hook);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "reconnect failed");
    }
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(m_clock.Sleeps().empty());
    EXPECT_EQ(m_log.Texts(), std::vector<std::string>{kFailureLine});
}

// Consumes its own bound argument; every attempt must see it as given.
struct ConsumingAction {
    std::string argument;
    std::vector<std::string>* seen;
    // The action changes its own argument on each run, so a shared or reused action would see a
    // changed value.
    std::string operator()() {
        seen->push_back(argument);
        argument += "-changed";
        if (seen->size() < 3) throw RetryableActionException("lost");
        return argument;
    }
};

// Each attempt runs on a fresh copy of the const action. The third copy returns "given-changed",
// while the original keeps "given".
TEST_F(RetryableActionTest, EveryAttemptRunsOnAFreshCopyOfTheAction) {
    std::vector<std::string> seen;
    const ConsumingAction action{"given", &seen};
    const std::string result = RunRetryable<RetryableActionException>(action);
    EXPECT_EQ(seen, (std::vector<std::string>{"given", "given", "given"}));
    EXPECT_EQ(result, "given-changed");
    EXPECT_EQ(action.argument, "given");
}

TEST_F(RetryableActionTest, ActionWithoutResultAndFirstAttemptOfRunAttempt) {
    int runs = 0;
    auto action = [&runs] {
        if (++runs < 2) throw RetryableActionException("lost");
    };
    RunRetryable<RetryableActionException>(action);
    EXPECT_EQ(runs, 2);
    // Two runs means one retry, hence "1 attempt".
    EXPECT_EQ(m_log.Texts().back(), "Retryable action done on 1 attempt.");

    // A first attempt that succeeds writes no success line.
    using Runner = RetryableAction<RetryableActionException, decltype(action)>;
    const size_t before = m_log.Records().size();
    // The second argument is the attempt number: 0 writes no success line, and 7 appears in the
    // line as given.
    Runner::RunAttempt(action, 0);
    EXPECT_EQ(m_log.Records().size(), before);
    Runner::RunAttempt(action, 7);
    EXPECT_EQ(m_log.Texts().back(), "Retryable action done on 7 attempt.");
}

// With about a billion scripted failures the action never succeeds, so only the interruption can
// end the loop.
TEST_F(RetryableActionTest, AnInterruptedThreadLeavesTheWait) {
    bool interrupted = false;
    boost::thread worker([&interrupted] {
        int runs = 0;
        try {
            RunRetryable<RetryableActionException>(
                Failing(&runs, 1 << 30, RetryableActionException("lost")));
        } catch (const boost::thread_interrupted&) {
            interrupted = true;
        }
    });
    // Boost keeps an interrupt requested before the worker reaches an interruption point pending
    // until it gets there, so the race with the thread's start does not matter.
    worker.interrupt();
    worker.join();
    EXPECT_TRUE(interrupted);
}

}  // namespace
