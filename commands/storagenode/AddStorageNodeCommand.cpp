#include "commands/storagenode/AddStorageNodeCommand.h"

#include "base/Exception.h"
#include "service/session/ManagementSessionOpener.h"
#include "commands/storagenode/StorageNodeConstants.h"
#include "commands/storagenode/StorageNodeConverters.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "model/PartnerInfo.h"
#include "model/VisaInfo.h"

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

namespace {

// Every member is marked present; the five names refuse an empty text
// before the service is contacted.
StorageNodeAccessInfo MakeNewNodeRecord(const AddStorageNodeCommandArguments& record) {
    StorageNodeAccessInfo node;
    node.Name = OptionalNonEmptyString(record.nodeName);
    node.Family = OptionalNonEmptyString(record.nodeFamily);
    node.User = OptionalNonEmptyString(record.nodeUser);
    node.Password = OptionalNonEmptyString(record.nodePassword);
    node.Host = OptionalNonEmptyString(record.nodeHost);
    node.Path = record.nodePath;
    node.GatewayHost = record.nodeGatewayHost;
    node.HttpGatewayHost = record.nodeHttpGatewayHost;
    return node;
}

// The first storage of the partner (empty name) or the first one of
// exactly that name; 0 when there is none. A storage without a name is
// no match.
int32_t FindStorageToAddTo(IForwardIterator<StorageInfo>& storages, const std::string& name) {
    StorageInfo storage;
    while (storages.Next(storage)) {
        if (name.empty()) return storage.Id.Value();
        if (storage.Name.IsPresent() && storage.Name.Value().IsSpecified() &&
            storage.Name.Value().Get() == name) {
            return storage.Id.Value();
        }
    }
    return 0;
}

}  // namespace

void AddStorageNodeCommand::Execute(bool, const AddStorageNodeCommandArguments& record) {
    StorageNodeAccessInfo node = MakeNewNodeRecord(record);

    std::unique_ptr<ManagementSessionHolder> holder = OpenManagementSession(ManagementProtocol::Soap);
    ISoapManagementServiceSession& session = holder->GetSession();
    const int32_t partnerId = ParseVisa(session.GetCurrentVisa()).PartnerId;

    int32_t storageId = 0;
    std::string createdStorage;
    {
        auto storages = session.EnumerateStorages(partnerId);
        storageId = FindStorageToAddTo(*storages, record.storageName);
    }
    if (storageId == 0) {
        const PartnerInfo partner = session.GetPartnerInfoById(partnerId);
        StorageInfo storage;
        storage.Name = OptionalNonEmptyString(record.storageName.empty() ? DefaultStorageName
                                                                         : record.storageName);
        storage.PartnerId = partnerId;
        storage.LocationId = partner.LocationId;
        storageId = session.AddStorage(storage);
        createdStorage = storage.Name.Value().Get();
    }
    node.StorageId = storageId;

    int32_t storageNodeId = 0;
    try {
        storageNodeId = session.AddStorageNode(node);
    } catch (const std::exception& error) {
        // The storage stays on the service: the operator must learn of it.
        if (!createdStorage.empty()) {
            LogRecordStart(LogLevel::Warning)
                << "Storage \"" << createdStorage << "\" (id " << storageId
                << ") was created, but the storage node could not be added to it: " << error.what();
        }
        if (std::string(error.what()).find("Unique Key Error") != std::string::npos) {
            throw Exception("Storage Node name is not unique.", 101);
        }
        throw;
    }
    QUINDLE_ASSERT(storageNodeId > 0);
}

}  // namespace cloud
