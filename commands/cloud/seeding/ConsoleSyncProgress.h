#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "storage/sync/ICatalogSynchronizer.h"

// Shows one copy's progress on a console: a line per whole percentage
// gained, and a line for a failure or a cancellation. The synchronizer
// calls it one call at a time, so it needs no lock.
class ConsoleSyncProgress : public ISynchronizationNotifiee {
public:
    // Writes "Processing <name>".
    ConsoleSyncProgress(std::string displayName, std::ostream& out);

    void OnScanningStarted() override {}
    void OnSynchronizationStarted(const ICatalogSynchronizer::Report& report) override;
    void OnUpdate(const ICatalogSynchronizer::Report& report) override;
    void OnFinished() override;
    void OnFailed(const std::string& text) override;
    void OnInterrupted() override;

    bool Failed() const { return m_failed; }

private:
    std::string m_displayName;
    std::ostream& m_out;
    uint64_t m_highestPercentage = 0;
    bool m_failed = false;
    bool m_started = false;
};
