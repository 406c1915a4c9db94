#pragma once

#include <cstdint>

// A fast monotonic time reading for short measurements.
class TickCounter {
public:
    // The process-wide counter (the system's monotonic clock, 1e9 ticks per second).
    static const TickCounter& Instance();

    TickCounter(int64_t frequency, bool usable);

    bool IsUsable() const { return m_usable; }
    // Throws SpecificException<106> when the counter is not usable.
    bool GetCurrentTicks(int64_t& ticks) const;
    int64_t GetFrequency() const;

private:
    int64_t m_frequency;
    bool m_usable;
};

// Ticks of the process-wide counter; without a usable counter, microseconds
// since 2009-02-13 23:31:30 UTC.
int64_t CurrentTicks();
int64_t CurrentTicks(const TickCounter& counter);

// What a thread that profiles itself records; nothing in the program
// attaches one, so scopes then only read the counter.
class IThreadProfile {
public:
    virtual ~IThreadProfile() = default;
    virtual void Enter(const char* name) = 0;
    virtual void Leave(int64_t elapsedTicks, bool publish) = 0;
};

// Attaches a profile to the calling thread (null detaches it).
void SetThreadProfile(IThreadProfile* profile);

// Measures a scope for the calling thread's profile. The name is a static
// text whose address identifies the scope; without a name the scope does
// nothing. Kind 1 asks for immediate publication.
class ProfileScope {
public:
    ProfileScope(const char* name, int32_t kind);
    ~ProfileScope();
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

    bool IsFinished() const { return m_finished; }

private:
    int64_t m_startTicks = 0;
    int32_t m_kind;
    bool m_finished;
};
