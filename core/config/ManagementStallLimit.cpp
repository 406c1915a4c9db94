#include "core/config/ManagementStallLimit.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/config/NetworkSetting.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

namespace {

constexpr int64_t kDefaultStallSeconds = 300;
constexpr int64_t kLowSpeedBytesPerSecond = 1024;
constexpr int64_t kConnectSeconds = 10;
constexpr int64_t kLongestStallSeconds = 86400;

std::atomic<int64_t> g_stallSecondsForTesting{0};

int64_t ConfiguredStallSeconds() {
    return ReadNetworkWholeNumber({"StallSeconds", "seconds", "s", 1, kLongestStallSeconds, kDefaultStallSeconds});
}

int64_t ConnectSecondsFor(int64_t stallSeconds) {
    return std::clamp(stallSeconds, kLeastConnectSeconds, kConnectSeconds);
}

}  // namespace

int64_t ManagementStallSeconds() {
    const int64_t forTesting = g_stallSecondsForTesting.load();
    if (forTesting > 0) return forTesting;
    static std::once_flag read;
    static int64_t configured = kDefaultStallSeconds;
    std::call_once(read, [] {
        configured = ConfiguredStallSeconds();
        LogRecordStart(LogLevel::Log)
            << "Management nodes: a stall is " << configured << " s, a connect with its TLS handshake "
            << ConnectSecondsFor(configured) << " s.";
    });
    return configured;
}

int64_t ManagementStallLowSpeedBytes() {
    return ManagementStallSeconds() * kLowSpeedBytesPerSecond;
}

int64_t ManagementConnectSeconds() {
    return ConnectSecondsFor(ManagementStallSeconds());
}

bool ManagementReplyMayContinue(std::chrono::steady_clock::duration elapsed, int64_t bytesSoFar,
                                int64_t floorBytesPerSecond) {
    const auto stall = std::chrono::seconds(ManagementStallSeconds());
    if (elapsed < stall) return true;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    return static_cast<double>(bytesSoFar) >= seconds * static_cast<double>(floorBytesPerSecond);
}

std::chrono::milliseconds ManagementFailOverBudget() {
    return std::chrono::seconds(2 * ManagementStallSeconds());
}

void SetManagementStallSecondsForTesting(int64_t seconds) {
    g_stallSecondsForTesting = seconds > 0 ? seconds : 0;
}
