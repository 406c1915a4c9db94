#include "core/util/IClock.h"

#include <atomic>

#include "core/util/TimeAndQuoting.h"
#include "platform/Clock.h"

namespace {

class SystemClock : public IClock {
public:
    std::chrono::milliseconds Now() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::nanoseconds(platform::MonotonicNanoseconds()));
    }
    void SleepFor(int64_t milliseconds) override { ::SleepFor(milliseconds); }
};

// Null while no replacement is installed, so the default needs no start-up order.
std::atomic<IClock*> g_installed{nullptr};

}  // namespace

IClock& GetSystemClock() {
    // Never destroyed: loggers read it while the process exits.
    static SystemClock* clock = new SystemClock;
    return *clock;
}

IClock& GetClock() {
    IClock* installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : GetSystemClock();
}

ScopedClock::ScopedClock(IClock& clock)
    : m_previous(g_installed.exchange(&clock, std::memory_order_acq_rel)) {}

ScopedClock::~ScopedClock() { g_installed.store(m_previous, std::memory_order_release); }
