#include "platform/Clock.h"

#include <ctime>

namespace platform {

int64_t UtcMicrosecondsNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

LocalDateTime ToLocalDateTime(int64_t utcMicroseconds) {
    int64_t seconds = utcMicroseconds / 1000000;
    int64_t micros = utcMicroseconds % 1000000;
    if (micros < 0) {
        micros += 1000000;
        --seconds;
    }
    const time_t clock = static_cast<time_t>(seconds);
    tm parts{};
    localtime_r(&clock, &parts);
    LocalDateTime result;
    result.year = parts.tm_year + 1900;
    result.month = parts.tm_mon + 1;
    result.day = parts.tm_mday;
    result.hour = parts.tm_hour;
    result.minute = parts.tm_min;
    result.second = parts.tm_sec;
    result.microsecond = static_cast<int32_t>(micros);
    return result;
}

LocalDateTime LocalNow() { return ToLocalDateTime(UtcMicrosecondsNow()); }

int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace platform
