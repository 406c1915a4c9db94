#include "net/http/TransferProgressWatch.h"

#include "core/config/ManagementStallLimit.h"

TransferProgressWatch::TransferProgressWatch(const std::atomic<bool>* abortFlag, bool stallRule)
    : m_abortFlag(abortFlag), m_stallRule(stallRule), m_start(std::chrono::steady_clock::now()) {}

bool TransferProgressWatch::MayContinue(int64_t bytesReceived) {
    if (m_abortFlag != nullptr && m_abortFlag->load()) return false;
    if (!m_stallRule || !m_paceFailure.empty()) return m_paceFailure.empty();
    const auto elapsed = std::chrono::steady_clock::now() - m_start;
    if (ManagementReplyMayContinue(elapsed, bytesReceived)) return true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    m_paceFailure = "The reply came too slowly: " + std::to_string(bytesReceived) + " bytes in " +
                    std::to_string(seconds) + " s, less than the " +
                    std::to_string(kLongReplyFloorBytesPerSecond / 1024) +
                    " KiB a second a reply must average once it has run one stall (" +
                    std::to_string(ManagementStallSeconds()) + " s)";
    return false;
}
