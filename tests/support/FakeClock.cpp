/*
 * Keeps a fake time behind a mutex that only moves forward: sleeps and Advance add only positive
 * lengths, AdvanceTo jumps only ahead, and each requested sleep is logged unchanged.
 */
#include "tests/support/FakeClock.h"

#include <boost/thread/thread.hpp>

std::chrono::milliseconds FakeClock::Now() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

void FakeClock::SleepFor(int64_t milliseconds) {
    // Checked before the lock, so an interrupted thread throws without moving the time or logging
    // the sleep.
    boost::this_thread::interruption_point();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sleeps.push_back(milliseconds);
    if (milliseconds > 0) m_now += std::chrono::milliseconds(milliseconds);
}

void FakeClock::Advance(int64_t milliseconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (milliseconds > 0) m_now += std::chrono::milliseconds(milliseconds);
}

void FakeClock::AdvanceTo(std::chrono::milliseconds point) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (point > m_now) m_now = point;
}

std::vector<int64_t> FakeClock::Sleeps() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sleeps;
}
