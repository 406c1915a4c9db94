#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "net/http/CurlEasyHandle.h"

// Watches one transfer at each of the library's progress reports (at least
// once a second): stops it once the abort flag is set, and, for a reply held
// to the stall rule, once the reply has run one stall since its first body
// byte without averaging the pace a long reply must keep
// (ManagementReplyMayContinue).
class TransferProgressWatch : public ITransferProgress {
public:
    // abortFlag may be null (no abort); a stall-rule floor of 0: no rule.
    TransferProgressWatch(const std::atomic<bool>* abortFlag, int64_t stallRuleFloor);

    bool MayContinue(int64_t bytesReceived) override;

    // Empty unless the stall rule stopped the transfer; then why.
    const std::string& PaceFailure() const { return m_paceFailure; }

private:
    const std::atomic<bool>* m_abortFlag;
    int64_t m_stallRuleFloor;
    std::optional<std::chrono::steady_clock::time_point> m_replyStart;
    std::string m_paceFailure;
};
