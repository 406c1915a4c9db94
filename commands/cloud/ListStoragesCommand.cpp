#include "commands/cloud/ListStoragesCommand.h"

namespace cloud {

std::string ListStoragesCommand::Description(bool) const { return std::string(); }

void ListStoragesCommand::Execute(bool, const ListStoragesCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
