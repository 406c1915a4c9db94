#include "core/config/ManagementReconnectPause.h"

#include <algorithm>
#include <mutex>

#include "core/config/NetworkSetting.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"

namespace {

constexpr int64_t kDefaultReconnectPauseMilliseconds = 5000;
constexpr int64_t kLongestReconnectPauseMilliseconds = 60000;

}  // namespace

int64_t ManagementReconnectPauseMilliseconds() {
    static std::once_flag read;
    static int64_t configured = kDefaultReconnectPauseMilliseconds;
    std::call_once(read, [] {
        configured = ReadNetworkWholeNumber({"ReconnectPauseMilliseconds", "milliseconds", "ms", 1,
                                             kLongestReconnectPauseMilliseconds,
                                             kDefaultReconnectPauseMilliseconds});
        LogRecordStart(LogLevel::Log) << "Management nodes: a reconnection pause is " << configured << " ms.";
    });
    return configured;
}

int64_t ManagementRetryPauseMilliseconds(int64_t usual) {
    return std::min(usual, ManagementReconnectPauseMilliseconds());
}
