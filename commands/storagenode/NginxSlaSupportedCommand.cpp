#include "commands/storagenode/NginxSlaSupportedCommand.h"

#include <iostream>

#include "commands/storagenode/NginxSlaSupport.h"

std::string NginxSlaSupportedCommand::Description(bool) const {
    return "Returns 1 if nginx sla is supported. Otherwise returns 0.";
}

void NginxSlaSupportedCommand::Execute(bool, const NginxSlaSupportedCommandArguments&) {
    // Read by installer scripts: the digit alone, so that a following
    // command's output continues right after it.
    std::cout << (IsNginxSlaSupported() ? 1 : 0);
}
