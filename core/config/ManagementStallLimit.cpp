#include "core/config/ManagementStallLimit.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/config/ConfigFile.h"
#include "core/config/Settings.h"

namespace {

constexpr int64_t kDefaultStallSeconds = 300;
constexpr int64_t kLowSpeedBytesPerSecond = 1024;
constexpr int64_t kConnectSeconds = 10;
constexpr int64_t kLongestStallSeconds = 86400;

std::atomic<int64_t> g_stallSecondsForTesting{0};

int64_t ConfiguredStallSeconds() {
    Settings settings;
    ConfigFile::ReadSection("Network", settings);
    const int64_t seconds = settings.GetEntry("StallSeconds").GetInt64(kDefaultStallSeconds);
    // A day at most: the limits are handed on as int seconds.
    return seconds >= 1 ? std::min(seconds, kLongestStallSeconds) : kDefaultStallSeconds;
}

}  // namespace

int64_t ManagementStallSeconds() {
    const int64_t forTesting = g_stallSecondsForTesting.load();
    if (forTesting > 0) return forTesting;
    static std::once_flag read;
    static int64_t configured = kDefaultStallSeconds;
    std::call_once(read, [] { configured = ConfiguredStallSeconds(); });
    return configured;
}

int64_t ManagementStallLowSpeedBytes() { return ManagementStallSeconds() * kLowSpeedBytesPerSecond; }

int64_t ManagementConnectSeconds() { return std::min<int64_t>(kConnectSeconds, ManagementStallSeconds()); }

bool ManagementReplyMayContinue(std::chrono::steady_clock::duration elapsed, int64_t bytesSoFar) {
    const auto stall = std::chrono::seconds(ManagementStallSeconds());
    if (elapsed < stall) return true;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    return static_cast<double>(bytesSoFar) >= seconds * static_cast<double>(kLongReplyFloorBytesPerSecond);
}

std::chrono::milliseconds ManagementFailOverBudget() {
    return std::chrono::seconds(2 * ManagementStallSeconds());
}

void SetManagementStallSecondsForTesting(int64_t seconds) { g_stallSecondsForTesting = seconds > 0 ? seconds : 0; }
