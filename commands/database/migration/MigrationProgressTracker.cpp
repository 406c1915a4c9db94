/*
 * Writes the milestone lines for one tracked migration through the reporters and counts its
 * records. The constructor writes the preparing line. Start and Finish wrap the OnStart and
 * OnFinish hooks. The count is atomic, but the started flag is not.
 */
#include "commands/database/migration/MigrationProgressTracker.h"

#include "commands/database/migration/MigrationReporters.h"

namespace {

constexpr uint64_t kTrackerProgressStep = 10000;

}  // namespace

MigrationProgressTracker::MigrationProgressTracker(std::string name)
    : m_name(std::move(name)), m_startTime(UniversalTimeNow()) {
    ReportMigrationPreparing(m_name);
}

void MigrationProgressTracker::Start() {
    if (m_started) return;
    OnStart();
    m_count = 0;
    ReportMigrationStarted(m_name);
    // The clock is reset here, so elapsed times leave out the preparation.
    m_startTime = UniversalTimeNow();
    m_started = true;
}

void MigrationProgressTracker::CountRecord() {
    // fetch_add returns the old value, so the 10000th call gets 9999 + 1 and writes a line.
    const uint64_t count = m_count.fetch_add(1) + 1;
    if (count % kTrackerProgressStep == 0) ReportMigrationProgress(m_name, count, m_startTime);
}

void MigrationProgressTracker::ReportError(const std::string& text) { ReportMigrationError(m_name, m_count.load(), text); }

void MigrationProgressTracker::ReportWarning(const std::string& text) {
    ReportMigrationWarning(m_name, m_count.load(), text);
}

void MigrationProgressTracker::Finish() {
    if (!m_started) return;
    OnFinish();
    ReportMigrationFinished(m_name, m_count.load(), m_startTime);
    m_started = false;
}
