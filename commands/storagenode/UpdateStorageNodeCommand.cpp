#include "commands/storagenode/UpdateStorageNodeCommand.h"

#include "service/session/ManagementSessionOpener.h"
#include "commands/storagenode/StorageNodeConstants.h"
#include "commands/storagenode/StorageNodeConverters.h"
#include "commands/storagenode/StorageNodeLookup.h"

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

// A name given on the command line must not be empty; one left out is
// left out of the request, so the service keeps its value.
void TakeGivenName(const OptionalValue<std::string>& given, NameText& target) {
    if (given.IsPresent()) target = OptionalNonEmptyString(given.Value());
}

void TakeGivenText(const OptionalValue<std::string>& given, OptionalValue<std::string>& target) {
    if (given.IsPresent()) target = given.Value();
}

StorageNodeAccessInfo MakeNodeUpdate(const UpdateStorageNodeCommandArguments& record) {
    StorageNodeAccessInfo node;
    node.Name = OptionalNonEmptyString(record.nodeName);
    TakeGivenName(record.nodeFamily, node.Family);
    TakeGivenName(record.nodeUser, node.User);
    TakeGivenName(record.nodePassword, node.Password);
    TakeGivenName(record.nodeHost, node.Host);
    TakeGivenText(record.nodePath, node.Path);
    TakeGivenText(record.nodeGatewayHost, node.GatewayHost);
    TakeGivenText(record.nodeHttpGatewayHost, node.HttpGatewayHost);
    return node;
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

void UpdateStorageNodeCommand::Execute(bool, const UpdateStorageNodeCommandArguments& record) {
    // Bad values fail before the log-in.
    const StorageNodeAccessInfo update = MakeNodeUpdate(record);

    std::unique_ptr<ManagementSessionHolder> holder = OpenManagementSession(ManagementProtocol::Soap);
    ISoapManagementServiceSession& session = holder->GetSession();
    const std::string storageName =
        record.storageName.IsPresent() ? record.storageName.Value() : DefaultStorageName;
    const int32_t storageNodeId = FindStorageNodeIds(session, storageName, record.nodeName).storageNodeId;
    session.UpdateStorageNode(storageNodeId, update);
}

}  // namespace cloud
