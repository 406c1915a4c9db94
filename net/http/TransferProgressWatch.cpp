#include "net/http/TransferProgressWatch.h"

#include "core/config/ManagementStallLimit.h"

TransferProgressWatch::TransferProgressWatch(const std::atomic<bool>* abortFlag, int64_t stallRuleFloor)
    : m_abortFlag(abortFlag), m_stallRuleFloor(stallRuleFloor) {}

bool TransferProgressWatch::MayContinue(int64_t bytesReceived) {
    if (m_abortFlag != nullptr && m_abortFlag->load()) return false;
    if (m_stallRuleFloor <= 0 || !m_paceFailure.empty()) return m_paceFailure.empty();
    // The reply's time starts with its first byte: the connect has a limit
    // of its own, and a node that never answers meets the low-speed limit.
    if (bytesReceived <= 0) return true;
    const auto now = std::chrono::steady_clock::now();
    if (!m_replyStart) m_replyStart = now;
    const auto elapsed = now - *m_replyStart;
    if (ManagementReplyMayContinue(elapsed, bytesReceived, m_stallRuleFloor)) return true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    m_paceFailure = "The reply came too slowly: " + std::to_string(bytesReceived) + " bytes in " +
                    std::to_string(seconds) + " s, less than the " +
                    std::to_string(m_stallRuleFloor / 1024) +
                    " KiB a second a reply must average once it has run one stall (" +
                    std::to_string(ManagementStallSeconds()) + " s)";
    return false;
}
