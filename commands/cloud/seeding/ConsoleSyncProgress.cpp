#include "commands/cloud/seeding/ConsoleSyncProgress.h"

#include "base/PrintableText.h"

ConsoleSyncProgress::ConsoleSyncProgress(std::string displayName, std::ostream& out)
    // The name may come from the command line or a peer: shown on one line,
    // without bytes that steer the terminal, as the log shows it.
    : m_displayName(WithoutControlBytes(displayName)), m_out(out) {
    m_out << "Processing " << m_displayName << '\n' << std::flush;
}

void ConsoleSyncProgress::OnSynchronizationStarted(const ICatalogSynchronizer::Report& report) {
    m_started = true;
    OnUpdate(report);
}

void ConsoleSyncProgress::OnUpdate(const ICatalogSynchronizer::Report& report) {
    if (!m_started) return;
    if (report.TotalSize == 0) {
        m_out << "100%\n" << std::flush;
        return;
    }
    // 128-bit so that a huge processed size cannot wrap before the division.
    const auto percentage =
        static_cast<uint64_t>(static_cast<unsigned __int128>(report.ProcessedSize) * 100 / report.TotalSize);
    if (percentage <= m_highestPercentage) return;
    m_highestPercentage = percentage;
    m_out << percentage << "%\n" << std::flush;
}

void ConsoleSyncProgress::OnFinished() {
    m_out << '\n' << std::flush;
}

void ConsoleSyncProgress::OnFailed(const std::string& text) {
    m_failed = true;
    m_out << "Processing of " << m_displayName << " failed: " << WithoutControlBytes(text) << ".\n"
          << std::flush;
}

void ConsoleSyncProgress::OnInterrupted() {
    m_failed = true;
    m_out << "Processing of " << m_displayName << " cancelled.\n" << std::flush;
}
