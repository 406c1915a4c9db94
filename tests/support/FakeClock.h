#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/util/IClock.h"

// A clock for tests: time moves only when someone sleeps on it or moves it,
// and every sleep returns at once after moving the time by its length.
class FakeClock : public IClock {
public:
    std::chrono::milliseconds Now() const override;
    // Still an interruption point, like the real sleep.
    void SleepFor(int64_t milliseconds) override;

    void Advance(int64_t milliseconds);
    // Moves the time to the given point; a point already passed leaves it.
    void AdvanceTo(std::chrono::milliseconds point);

    // Every sleep asked for, in order, as asked (negative ones too).
    std::vector<int64_t> Sleeps() const;

private:
    mutable std::mutex m_mutex;
    // Far from zero, so that code which subtracts start times sees no special value.
    std::chrono::milliseconds m_now{1000000000};
    std::vector<int64_t> m_sleeps;
};

// A fake clock installed for the whole process while alive.
class ScopedFakeClock : public FakeClock {
public:
    ScopedFakeClock() : m_scope(*this) {}

private:
    ScopedClock m_scope;
};
