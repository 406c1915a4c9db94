#include "commands/cloud/ListStorageNodesCommand.h"

namespace cloud {

ListStorageNodesCommand::ListStorageNodesCommand() {
    CommandLine::AddStringArgument(m_arguments, "storage-name",
                                   &ListStorageNodesCommandArguments::storageName)
        .ValueName("<STRING>")
        .Optional();
}

std::string ListStorageNodesCommand::Description(bool) const { return std::string(); }

void ListStorageNodesCommand::Execute(bool, const ListStorageNodesCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
