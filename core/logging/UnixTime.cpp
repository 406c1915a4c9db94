#include "core/logging/UnixTime.h"

UnixTime UnixTime::FromSeconds(int64_t seconds) {
    UnixTime time;
    time.m_seconds = seconds;
    return time;
}

UnixTime UnixTime::StartOfDay() const { return FromSeconds(m_seconds - m_seconds % 86400); }

UnixTime operator+(UnixTime time, const Fraction& duration) {
    return UnixTime::FromSeconds(time.m_seconds + duration.Whole());
}

UnixTime operator-(UnixTime time, const Fraction& duration) {
    return UnixTime::FromSeconds(time.m_seconds - duration.Whole());
}

Fraction operator-(UnixTime a, UnixTime b) { return Fraction(a.m_seconds - b.m_seconds, 1); }
