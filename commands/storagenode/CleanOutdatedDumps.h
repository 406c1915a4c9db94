#pragma once

#include <string>

#include "app/cli/Command.h"

struct CleanOutdatedDumpsArguments {};

// "dumps.clean": removes old dump and log files from the "dumps" folder of
// every account folder of the node's root storage folder.
class CleanOutdatedDumps : public CommandLine::Command<CleanOutdatedDumpsArguments> {
public:
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const CleanOutdatedDumpsArguments& record) override;
};
