#pragma once

#include <cstdint>
#include <string>

#include "app/cli/Command.h"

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

}  // namespace cloud
