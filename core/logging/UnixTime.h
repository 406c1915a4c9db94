#pragma once

#include <compare>
#include <cstdint>

#include "base/Fraction.h"

// A point in time in whole seconds since 1970-01-01 00:00:00 UTC.
class UnixTime {
public:
    UnixTime() = default;
    static UnixTime FromSeconds(int64_t seconds);
    static UnixTime Epoch() { return UnixTime(); }
    static UnixTime Max() { return FromSeconds(2147483647); }

    int64_t Seconds() const { return m_seconds; }
    UnixTime StartOfDay() const;

    friend UnixTime operator+(UnixTime time, const Fraction& duration);
    friend UnixTime operator-(UnixTime time, const Fraction& duration);
    friend Fraction operator-(UnixTime a, UnixTime b);
    friend auto operator<=>(const UnixTime&, const UnixTime&) = default;

private:
    int64_t m_seconds = 0;
};

// A kibibyte count in which -1 marks the absent value.
class KibibyteCount {
public:
    explicit KibibyteCount(int64_t count = -1) : m_count(count) {}
    static KibibyteCount MakeAbsent() { return KibibyteCount(-1); }
    bool IsAbsent() const { return m_count == -1; }
    int64_t Count() const { return m_count; }
    int64_t ToBytes() const { return IsAbsent() ? -1 : m_count * 1024; }

private:
    int64_t m_count;
};
