#include "commands/storagenode/UpdateStorageNodeCommand.h"

#include "commands/storagenode/StorageNodeConverters.h"

namespace cloud {

using Record = UpdateStorageNodeCommandArguments;

namespace {

CommandLine::Arguments::ArgumentInfo& AddOptionalText(CommandLine::Arguments& arguments,
                                                      const char* name,
                                                      OptionalValue<std::string> Record::*member,
                                                      const char* valueName) {
    return CommandLine::AddMemberArgument<Record, OptionalValue<std::string>>(
               arguments, name, member, &StorageNodeConverters::ConvertOptionalText)
        .ValueName(valueName)
        .Optional();
}

}  // namespace

UpdateStorageNodeCommand::UpdateStorageNodeCommand() {
    AddOptionalText(m_arguments, "storage-name", &Record::storageName, "<STRING>");
    CommandLine::AddStringArgument(m_arguments, "node-name", &Record::nodeName)
        .ValueName("<STRING>");
    AddOptionalText(m_arguments, "node-family", &Record::nodeFamily, "<NAME>");
    AddOptionalText(m_arguments, "node-user", &Record::nodeUser, "<STRING>");
    CommandLine::AddMemberArgument<Record, OptionalValue<std::string>>(
        m_arguments, "node-password", &Record::nodePassword,
        &StorageNodeConverters::ConvertUnscrambledOptionalText)
        .ValueName("<STRING>")
        .Optional();
    AddOptionalText(m_arguments, "node-host", &Record::nodeHost, "<HOST>");
    AddOptionalText(m_arguments, "node-path", &Record::nodePath, "<STRING>");
    AddOptionalText(m_arguments, "node-gateway-host", &Record::nodeGatewayHost, "<HOST>");
    AddOptionalText(m_arguments, "node-http-gateway-host", &Record::nodeHttpGatewayHost,
                    "<HOST>");
}

std::string UpdateStorageNodeCommand::Description(bool) const { return std::string(); }

void UpdateStorageNodeCommand::Execute(bool, const Record&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
