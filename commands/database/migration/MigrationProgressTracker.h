#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "commands/database/ConsoleLogRecord.h"

// Progress of a migration that does not run the plain per-table loop: the
// milestone lines at the right moments, and two hooks for the work that
// belongs to the start and the end. Start and Finish are idempotent, so a
// driver may call them on several trackers without keeping their state.
class MigrationProgressTracker {
public:
    // Writes "preparing for migration...".
    explicit MigrationProgressTracker(std::string name);
    virtual ~MigrationProgressTracker() = default;
    MigrationProgressTracker(const MigrationProgressTracker&) = delete;
    MigrationProgressTracker& operator=(const MigrationProgressTracker&) = delete;

    // A failing OnStart leaves the tracker not started.
    void Start();
    // A progress line at every multiple of 10000. Safe from several threads:
    // each count is taken once, so no multiple is skipped or written twice.
    void CountRecord();
    void ReportError(const std::string& text);
    void ReportWarning(const std::string& text);
    // A failing OnFinish leaves the tracker started and writes no final line.
    void Finish();

    bool IsStarted() const { return m_started; }
    uint64_t Count() const { return m_count.load(); }
    const std::string& Name() const { return m_name; }

protected:
    virtual void OnStart() {}
    virtual void OnFinish() {}

private:
    std::string m_name;
    bool m_started = false;
    ConsoleTimePoint m_startTime;
    std::atomic<uint64_t> m_count{0};
};
