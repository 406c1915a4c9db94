#include "commands/storagenode/AddStorageNodeCommand.h"

#include "commands/storagenode/StorageNodeConverters.h"

namespace cloud {

AddStorageNodeCommand::AddStorageNodeCommand() {
    CommandLine::AddStringArgument(m_arguments, "storage-name",
                                   &AddStorageNodeCommandArguments::storageName)
        .ValueName("<STRING>")
        .Optional();
    CommandLine::AddStringArgument(m_arguments, "node-name",
                                   &AddStorageNodeCommandArguments::nodeName)
        .ValueName("<STRING>");
    CommandLine::AddStringArgument(m_arguments, "node-family",
                                   &AddStorageNodeCommandArguments::nodeFamily)
        .ValueName("<NAME>");
    CommandLine::AddStringArgument(m_arguments, "node-user",
                                   &AddStorageNodeCommandArguments::nodeUser)
        .ValueName("<STRING>");
    CommandLine::AddMemberArgument<AddStorageNodeCommandArguments, std::string>(
        m_arguments, "node-password", &AddStorageNodeCommandArguments::nodePassword,
        &StorageNodeConverters::ConvertUnscrambledText)
        .ValueName("<STRING>")
        .Secret();
    CommandLine::AddStringArgument(m_arguments, "node-host",
                                   &AddStorageNodeCommandArguments::nodeHost)
        .ValueName("<HOST>");
    CommandLine::AddStringArgument(m_arguments, "node-path",
                                   &AddStorageNodeCommandArguments::nodePath)
        .ValueName("<STRING>");
    CommandLine::AddStringArgument(m_arguments, "node-gateway-host",
                                   &AddStorageNodeCommandArguments::nodeGatewayHost)
        .ValueName("<HOST>");
    CommandLine::AddStringArgument(m_arguments, "node-http-gateway-host",
                                   &AddStorageNodeCommandArguments::nodeHttpGatewayHost)
        .ValueName("<HOST>")
        .Optional();
}

std::string AddStorageNodeCommand::Description(bool) const { return std::string(); }

void AddStorageNodeCommand::Execute(bool, const AddStorageNodeCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
