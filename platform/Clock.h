#pragma once

#include <cstdint>

namespace platform {

// A calendar date and time of day with microseconds.
struct LocalDateTime {
    int32_t year = 1970;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t microsecond = 0;
};

// Microseconds since 1970-01-01 00:00:00 UTC from the real-time clock.
int64_t UtcMicrosecondsNow();

// The local calendar time of a moment given in microseconds since the epoch
// (64-bit throughout, so dates after 2038 stay right).
LocalDateTime ToLocalDateTime(int64_t utcMicroseconds);

// The local wall-clock time now.
LocalDateTime LocalNow();

// Nanoseconds of a clock that never goes backwards (not related to the date).
int64_t MonotonicNanoseconds();

}  // namespace platform
