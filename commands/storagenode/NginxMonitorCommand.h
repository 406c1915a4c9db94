#pragma once

#include <cstdint>
#include <string>

#include "cli/Command.h"

struct NginxMonitorCommandArguments {
    std::string storageName;
    std::string nodeName;
    std::string bindAddress;
    std::string bindPort;
    std::string installDir;
    // Percent of the physical memory.
    int32_t memoryThreshold = 70;
};

// "cloud.nginx.monitor": stops nginx and its sibling services when they use
// too much memory, and restarts nginx when an upload through it fails.
class NginxMonitorCommand : public CommandLine::Command<NginxMonitorCommandArguments> {
public:
    NginxMonitorCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const NginxMonitorCommandArguments& record) override;

    // The threshold the memory test uses for a given "memory-threshold":
    // 1 to 99 as given, 100 and above as 100, 0 and below the default 70.
    static int32_t EffectiveMemoryThreshold(int32_t given);
};
