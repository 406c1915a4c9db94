#include "commands/storagenode/CleanOutdatedDumps.h"

std::string CleanOutdatedDumps::Description(bool) const { return std::string(); }

void CleanOutdatedDumps::Execute(bool, const CleanOutdatedDumpsArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}
