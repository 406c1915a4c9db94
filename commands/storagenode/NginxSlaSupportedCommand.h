#pragma once

#include <string>

#include "cli/Command.h"

struct NginxSlaSupportedCommandArguments {};

// "storage.node.nginx.sla.supported": prints 1 when this build supports
// nginx SLA, otherwise 0, with no line end.
class NginxSlaSupportedCommand : public CommandLine::Command<NginxSlaSupportedCommandArguments> {
public:
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const NginxSlaSupportedCommandArguments& record) override;
};
