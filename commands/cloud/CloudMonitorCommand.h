#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "cli/Command.h"
#include "service/soap/ISoapManagementServiceSession.h"

namespace cloud {

struct CloudMonitorCommandArguments {
    int32_t differencePercent = 1;
    // Seconds between samples.
    int32_t timeout = 300;
    // 0 or less: the whole cloud.
    int32_t partnerId = 0;
};

// "cloud.monitor": samples four indicators of the cloud, or of one partner,
// until the process is stopped, marking samples that moved.
class CloudMonitorCommand : public CommandLine::Command<CloudMonitorCommandArguments> {
public:
    CloudMonitorCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const CloudMonitorCommandArguments& record) override;
};

// One sample of the four indicators.
struct CloudSample {
    int64_t accounts = 0;
    int64_t clientAccounts = 0;
    int64_t used = 0;
    int64_t selected = 0;
};

// The values in effect: a period of 20 s or less, and a threshold of 0 % or
// less, fall back to 300 s and 1 %.
struct CloudMonitorSettings {
    explicit CloudMonitorSettings(const CloudMonitorCommandArguments& arguments);
    int32_t periodSeconds;
    int32_t thresholdPercent;
    bool wholeCloud;
    int32_t partnerId;
};

// Whether the current sample moved from the previous one: for one partner
// any change; for the whole cloud a change of at least the threshold's
// share of the larger value. An indicator that did not change never moves
// (an idle cloud is not a bounce).
bool IsCloudBounce(const CloudSample& previous, const CloudSample& current, const CloudMonitorSettings& settings);

// How the sampling loop waits and ends. The command waits on the clock and
// runs until the process is stopped; tests bound it.
struct CloudMonitorLoop {
    std::function<void(int64_t milliseconds)> sleep;
    int64_t cycleLimit = -1;  // -1: no end
};

// The header line.
std::string CloudMonitorHeader(const CloudMonitorSettings& settings);
// The sampling loop over an open session.
void RunCloudMonitor(ISoapManagementServiceSession& session, const CloudMonitorSettings& settings,
                     std::ostream& out, const CloudMonitorLoop& loop);

}  // namespace cloud
