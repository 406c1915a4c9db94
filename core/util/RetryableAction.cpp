#include "core/util/RetryableAction.h"

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

namespace retry_detail {

void LogFailure(const char* text) {
    LogRecordStart(LogLevel::Debug) << "Retryable action failed: " << text << ". Retrying...";
}

void LogDone(uint64_t attempt) {
    LogRecordStart(LogLevel::Debug) << "Retryable action done on " << attempt << " attempt.";
}

void LogAttemptsLimit(uint64_t limit) {
    LogRecordStart(LogLevel::Debug)
        << "Retryable action can't be redone! Attempts limit " << limit << " was reached.";
}

void LogTimeLimit(uint64_t attempts, int64_t seconds) {
    LogRecordStart(LogLevel::Debug)
        << "Retryable action can't be redone! Time limit was reached: " << attempts
        << " attempts for " << seconds << " sec.";
}

int64_t NextDelay(int64_t delay, int64_t cap) {
    const int64_t doubled = delay > std::numeric_limits<int64_t>::max() / 2
                                ? std::numeric_limits<int64_t>::max()
                                : 2 * delay;
    return std::min(doubled, cap);
}

std::optional<std::chrono::milliseconds> Deadline(std::chrono::milliseconds start,
                                                  int64_t limitSeconds) {
    constexpr int64_t kLargest = std::numeric_limits<int64_t>::max();
    if (limitSeconds < 0 || limitSeconds > kLargest / 1000) return std::nullopt;
    const int64_t limit = limitSeconds * 1000;
    if (start.count() > kLargest - limit) return std::nullopt;
    return start + std::chrono::milliseconds(limit);
}

}  // namespace retry_detail
