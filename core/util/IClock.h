#pragma once

#include <chrono>
#include <cstdint>

// The steady clock and the sleep that waiting code reads through, so that
// tests can put a fake one in their place. Implementations are safe to use
// from several threads at once.
class IClock {
public:
    virtual ~IClock() = default;

    // Time of a clock that never goes backwards; unrelated to the date.
    virtual std::chrono::milliseconds Now() const = 0;

    // Waits on the current thread; a negative count waits not at all. An
    // interruption point: a thread asked to stop leaves through
    // boost::thread_interrupted.
    virtual void SleepFor(int64_t milliseconds) = 0;
};

// The clock in use: the one a ScopedClock installed last, else the system's.
IClock& GetClock();

// The system's clock, whatever is installed.
IClock& GetSystemClock();

// Installs a clock for the whole process while alive and puts the previous
// one back. Scopes must end in the reverse order of their start; the clock
// must outlive the scope.
class ScopedClock {
public:
    explicit ScopedClock(IClock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    IClock* m_previous;
};
