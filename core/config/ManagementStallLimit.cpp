#include "core/config/ManagementStallLimit.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <string>

#include "core/config/ConfigFile.h"
#include "core/config/Settings.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/TextUtilities.h"

namespace {

constexpr int64_t kDefaultStallSeconds = 300;
constexpr int64_t kLowSpeedBytesPerSecond = 1024;
constexpr int64_t kConnectSeconds = 10;
constexpr int64_t kLongestStallSeconds = 86400;

std::atomic<int64_t> g_stallSecondsForTesting{0};

// Whole seconds from 1 to a day, digits only: "1.5", "5s", "-5" and the
// empty text are no such number, so that a slip is said instead of being
// read as something else.
bool ParseStallSeconds(const std::string& text, int64_t& seconds) {
    if (text.empty() || text.size() > 6) return false;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > kLongestStallSeconds) return false;
    seconds = value;
    return true;
}

int64_t ConfiguredStallSeconds() {
    const std::string path = ConfigFile::GetPath(ConfigFile::kConfigFileName);
    Settings settings;
    ConfigFile::ReadSection("Network", settings, path);
    const Settings::Entry entry = settings.GetEntry("StallSeconds");
    if (entry.IsUnspecified()) return kDefaultStallSeconds;
    const std::string text = entry.Get();
    int64_t seconds = 0;
    if (ParseStallSeconds(text, seconds)) return seconds;
    const std::string warning = "StallSeconds=\"" + EscapeString(text) + "\" in the [Network] section of \"" +
                                path + "\" is not a whole number of seconds from 1 to " +
                                std::to_string(kLongestStallSeconds) + "; " +
                                std::to_string(kDefaultStallSeconds) + " s is used.";
    std::cerr << "Warning: " << warning << std::endl;
    LogRecordStart(LogLevel::Warning) << warning;
    return kDefaultStallSeconds;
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
