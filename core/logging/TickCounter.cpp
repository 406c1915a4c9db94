#include "core/logging/TickCounter.h"

#include "base/Exception.h"
#include "core/logging/LogRecord.h"
#include "platform/Clock.h"

namespace {

constexpr int64_t kFallbackReferenceSeconds = 1234567890;

thread_local IThreadProfile* t_profile = nullptr;

}  // namespace

const TickCounter& TickCounter::Instance() {
    static const TickCounter counter(1000000000, true);
    return counter;
}

TickCounter::TickCounter(int64_t frequency, bool usable) : m_frequency(frequency), m_usable(usable) {}

bool TickCounter::GetCurrentTicks(int64_t& ticks) const {
    if (!m_usable) {
        throw SpecificException<106>("TickCounter is unusable (possibly due to hardware issues).");
    }
    ticks = platform::MonotonicNanoseconds();
    return true;
}

int64_t TickCounter::GetFrequency() const {
    if (!m_usable) {
        throw SpecificException<106>("TickCounter is unusable (possibly due to hardware issues).");
    }
    return m_frequency;
}

int64_t CurrentTicks() { return CurrentTicks(TickCounter::Instance()); }

int64_t CurrentTicks(const TickCounter& counter) {
    if (!counter.IsUsable()) {
        return platform::UtcMicrosecondsNow() - kFallbackReferenceSeconds * 1000000;
    }
    int64_t ticks = 0;
    if (!counter.GetCurrentTicks(ticks)) {
        LogRecordStart(LogLevel::Error)
            << "`anonymous-namespace'::CurrentTicks: TickCounter::CurrentTicks failed.";
        return 0;
    }
    return ticks;
}

void SetThreadProfile(IThreadProfile* profile) { t_profile = profile; }

ProfileScope::ProfileScope(const char* name, int32_t kind) : m_kind(kind), m_finished(name == nullptr) {
    if (m_finished) return;
    if (t_profile != nullptr) t_profile->Enter(name);
    m_startTicks = CurrentTicks();
}

ProfileScope::~ProfileScope() {
    if (m_finished) return;
    const int64_t elapsed = CurrentTicks() - m_startTicks;
    if (t_profile != nullptr) t_profile->Leave(elapsed, m_kind == 1);
    m_finished = true;
}
