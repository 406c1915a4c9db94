#include "commands/storagenode/AddStorageNodeCommand.h"

#include "commands/storagenode/StorageNodeConverters.h"

namespace cloud {

using Record = AddStorageNodeCommandArguments;

AddStorageNodeCommand::AddStorageNodeCommand() {
    CommandLine::AddStringArgument(m_arguments, "storage-name", &Record::storageName)
        .ValueName("<STRING>")
        .Optional();
    CommandLine::AddStringArgument(m_arguments, "node-name", &Record::nodeName)
        .ValueName("<STRING>");
    CommandLine::AddStringArgument(m_arguments, "node-family", &Record::nodeFamily)
        .ValueName("<NAME>");
    CommandLine::AddStringArgument(m_arguments, "node-user", &Record::nodeUser)
        .ValueName("<STRING>");
    CommandLine::AddMemberArgument<Record, std::string>(
        m_arguments, "node-password", &Record::nodePassword,
        &StorageNodeConverters::ConvertUnscrambledText)
        .ValueName("<STRING>");
    CommandLine::AddStringArgument(m_arguments, "node-host", &Record::nodeHost)
        .ValueName("<HOST>");
    CommandLine::AddStringArgument(m_arguments, "node-path", &Record::nodePath)
        .ValueName("<STRING>");
    CommandLine::AddStringArgument(m_arguments, "node-gateway-host", &Record::nodeGatewayHost)
        .ValueName("<HOST>");
    CommandLine::AddStringArgument(m_arguments, "node-http-gateway-host",
                                   &Record::nodeHttpGatewayHost)
        .ValueName("<HOST>")
        .Optional();
}

std::string AddStorageNodeCommand::Description(bool) const { return std::string(); }

void AddStorageNodeCommand::Execute(bool, const Record&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
