#include "commands/storagenode/UpdateStorageNodeCommand.h"

#include "commands/storagenode/StorageNodeConverters.h"

namespace cloud {

namespace {

CommandLine::Arguments::ArgumentInfo& AddOptionalText(
    CommandLine::Arguments& arguments, const char* name,
    OptionalValue<std::string> UpdateStorageNodeCommandArguments::*member, const char* valueName) {
    return CommandLine::AddMemberArgument<UpdateStorageNodeCommandArguments,
                                          OptionalValue<std::string>>(
               arguments, name, member, &StorageNodeConverters::ConvertOptionalText)
        .ValueName(valueName)
        .Optional();
}

}  // namespace

UpdateStorageNodeCommand::UpdateStorageNodeCommand() {
    AddOptionalText(m_arguments, "storage-name", &UpdateStorageNodeCommandArguments::storageName,
                    "<STRING>");
    CommandLine::AddStringArgument(m_arguments, "node-name",
                                   &UpdateStorageNodeCommandArguments::nodeName)
        .ValueName("<STRING>");
    AddOptionalText(m_arguments, "node-family", &UpdateStorageNodeCommandArguments::nodeFamily,
                    "<NAME>");
    AddOptionalText(m_arguments, "node-user", &UpdateStorageNodeCommandArguments::nodeUser,
                    "<STRING>");
    CommandLine::AddMemberArgument<UpdateStorageNodeCommandArguments, OptionalValue<std::string>>(
        m_arguments, "node-password", &UpdateStorageNodeCommandArguments::nodePassword,
        &StorageNodeConverters::ConvertUnscrambledOptionalText)
        .ValueName("<STRING>")
        .Optional()
        .Secret();
    AddOptionalText(m_arguments, "node-host", &UpdateStorageNodeCommandArguments::nodeHost,
                    "<HOST>");
    AddOptionalText(m_arguments, "node-path", &UpdateStorageNodeCommandArguments::nodePath,
                    "<STRING>");
    AddOptionalText(m_arguments, "node-gateway-host",
                    &UpdateStorageNodeCommandArguments::nodeGatewayHost, "<HOST>");
    AddOptionalText(m_arguments, "node-http-gateway-host",
                    &UpdateStorageNodeCommandArguments::nodeHttpGatewayHost, "<HOST>");
}

std::string UpdateStorageNodeCommand::Description(bool) const { return std::string(); }

void UpdateStorageNodeCommand::Execute(bool, const UpdateStorageNodeCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
