#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/util/IClock.h"
#include "core/util/RetryableActionException.h"

// How a retried failure tells its time limit. Further retried types get
// their own overloads beside the type (found by argument-dependent lookup).
inline bool HasTimeLimit(const RetryableActionException& failure) { return failure.HasTimeLimit(); }
// A limit above the largest signed value reads as negative: no deadline.
inline int64_t GetTimeLimit(const RetryableActionException& failure) {
    return static_cast<int64_t>(failure.TimeLimit());
}

// A failure hook that does nothing.
struct NoRetryHook {
    void operator()() const {}
};

struct RetryableActionLimits {
    // The longest wait between two attempts, in milliseconds.
    static constexpr int64_t MaxRetryDelay = 60000;
    // The attempts limit of callers that set none.
    static constexpr uint64_t UnlimitedAttempts = std::numeric_limits<uint64_t>::max();
};

// The waits between attempts: the delay is doubled before every wait, up to
// the cap, so the default first wait is 2 ms.
struct RetryDelays {
    // A value below 1 counts as 1: a zero delay would never grow.
    int64_t initial = 1;
    int64_t cap = RetryableActionLimits::MaxRetryDelay;
};

namespace retry_detail {
void LogFailure(const char* text);
void LogDone(uint64_t attempt);
void LogAttemptsLimit(uint64_t limit);
void LogTimeLimit(uint64_t attempts, int64_t seconds);

// Twice the delay, at most the cap.
int64_t NextDelay(int64_t delay, int64_t cap);

// The point after which a failure with this limit is not retried; none for
// a negative limit or one that does not fit.
std::optional<std::chrono::milliseconds> Deadline(std::chrono::milliseconds start,
                                                  int64_t limitSeconds);
}  // namespace retry_detail

// Runs an action again while it fails with E, waiting a doubling delay in
// between, until it succeeds, the attempts limit is exceeded, or the time
// limit carried by the failure has passed since the first failure that
// carried one; then the last failure leaves as it was caught. Any other
// exception leaves at once. Each attempt runs on a fresh copy of the action,
// so an attempt never sees what an earlier one did to its own arguments.
// Waits go through GetClock(), so tests run without real sleeping.
template <typename E, typename Action, typename Hook = NoRetryHook>
class RetryableAction : public RetryableActionLimits {
public:
    using Result = std::invoke_result_t<Action&>;

    static Result Run(const Action& action, Hook hook, uint64_t attemptsLimit,
                      RetryDelays delays = {}) {
        uint64_t attempt = 0;
        std::optional<std::chrono::milliseconds> startTime;
        int64_t delay = std::max<int64_t>(delays.initial, 1);
        for (;;) {
            try {
                return RunAttempt(action, attempt);
            } catch (const E& failure) {
                if (attempt == 0) retry_detail::LogFailure(failure.what());
                const std::chrono::milliseconds now = GetClock().Now();
                const bool limited = HasTimeLimit(failure);
                if (limited && !startTime) startTime = now;
                hook();
                delay = retry_detail::NextDelay(delay, delays.cap);
                ++attempt;
                if (attempt > attemptsLimit) {
                    retry_detail::LogAttemptsLimit(attemptsLimit);
                    throw;
                }
                if (limited) {
                    const auto deadline = retry_detail::Deadline(*startTime, GetTimeLimit(failure));
                    if (deadline && now > *deadline) {
                        retry_detail::LogTimeLimit(
                            attempt,
                            std::chrono::duration_cast<std::chrono::seconds>(now - *startTime)
                                .count());
                        throw;
                    }
                }
            }
            GetClock().SleepFor(delay);
        }
    }

    // One attempt; attempt is the number of failed attempts before it.
    static Result RunAttempt(const Action& action, uint64_t attempt) {
        Action copy = action;
        if constexpr (std::is_void_v<Result>) {
            copy();
            if (attempt > 0) retry_detail::LogDone(attempt);
        } else {
            Result result = copy();
            if (attempt > 0) retry_detail::LogDone(attempt);
            return result;
        }
    }
};

// RetryableAction with the action and hook types taken from the arguments.
template <typename E, typename Action, typename Hook = NoRetryHook>
auto RunRetryable(const Action& action, Hook hook = {},
                  uint64_t attemptsLimit = RetryableActionLimits::UnlimitedAttempts,
                  RetryDelays delays = {}) {
    return RetryableAction<E, Action, Hook>::Run(action, std::move(hook), attemptsLimit, delays);
}
