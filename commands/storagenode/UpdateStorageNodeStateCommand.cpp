#include "commands/storagenode/UpdateStorageNodeStateCommand.h"

#include "service/session/ManagementSessionOpener.h"
#include "commands/storagenode/StorageNodeConverters.h"
#include "commands/storagenode/StorageNodeLookup.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"

namespace cloud {

namespace {

void AddStorageFigure(CommandLine::Arguments& arguments, const char* name,
                      OptionalValue<int64_t> UpdateStorageNodeStateCommandArguments::*member) {
    CommandLine::AddMemberArgument<UpdateStorageNodeStateCommandArguments, OptionalValue<int64_t>>(
        arguments, name, member, &StorageNodeConverters::ConvertOptionalInt64)
        .ValueName("<NUMBER>")
        .Optional();
}

constexpr uint64_t kStateMebibyte = 1048576;

// Figures in whole mebibytes, rounded toward zero.
void MeasureLocalStorage(const std::string& path, StorageNodeStateInfo& state) {
    FileSystemHelper::SpaceInfo space;
    try {
        FileSystemHelper::GetSpaceInfo(path, space);
    } catch (const std::exception& error) {
        LogRecordStart(LogLevel::Warning) << "Failed to get free disk space: " << error.what();
        throw;
    }
    state.UsedStorage = static_cast<int64_t>((space.TotalBytes - space.FreeBytes) / kStateMebibyte);
    state.TotalStorage = static_cast<int64_t>(space.TotalBytes / kStateMebibyte);
    state.PrivilegedStorage =
        static_cast<int64_t>((space.FreeBytes - space.AvailableBytes) / kStateMebibyte);
}

StorageNodeStateInfo MakeStateRecord(const UpdateStorageNodeStateCommandArguments& record) {
    StorageNodeStateInfo state;
    if (!record.nodeState.empty()) state.State = StorageNodeStateFromString(record.nodeState);
    if (!record.pathToLocalStorage.empty()) MeasureLocalStorage(record.pathToLocalStorage, state);
    // Figures given on the command line win over measured ones.
    if (record.nodeUsedStorage.IsPresent()) state.UsedStorage = record.nodeUsedStorage.Value();
    if (record.nodeTotalStorage.IsPresent()) state.TotalStorage = record.nodeTotalStorage.Value();
    if (record.nodePrivilegedStorage.IsPresent()) {
        state.PrivilegedStorage = record.nodePrivilegedStorage.Value();
    }
    return state;
}

}  // namespace

UpdateStorageNodeStateCommand::UpdateStorageNodeStateCommand() {
    CommandLine::AddStringArgument(m_arguments, "storage-name",
                                   &UpdateStorageNodeStateCommandArguments::storageName)
        .ValueName("<STRING>")
        .Optional();
    CommandLine::AddStringArgument(m_arguments, "node-name",
                                   &UpdateStorageNodeStateCommandArguments::nodeName)
        .ValueName("<STRING>");
    CommandLine::AddStringArgument(m_arguments, "node-state",
                                   &UpdateStorageNodeStateCommandArguments::nodeState)
        .ValueName("<NAME>")
        .Optional();
    AddStorageFigure(m_arguments, "node-used-storage",
                     &UpdateStorageNodeStateCommandArguments::nodeUsedStorage);
    AddStorageFigure(m_arguments, "node-total-storage",
                     &UpdateStorageNodeStateCommandArguments::nodeTotalStorage);
    AddStorageFigure(m_arguments, "node-privileged-storage",
                     &UpdateStorageNodeStateCommandArguments::nodePrivilegedStorage);
    CommandLine::AddStringArgument(m_arguments, "path-to-local-storage",
                                   &UpdateStorageNodeStateCommandArguments::pathToLocalStorage)
        .ValueName("<PATH>")
        .Optional();
}

std::string UpdateStorageNodeStateCommand::Description(bool) const { return std::string(); }

void UpdateStorageNodeStateCommand::Execute(bool,
                                            const UpdateStorageNodeStateCommandArguments& record) {
    const StorageNodeStateInfo state = MakeStateRecord(record);

    std::unique_ptr<ManagementSessionHolder> holder = OpenManagementSession(ManagementProtocol::Json);
    ISoapManagementServiceSession& session = holder->GetSession();
    const int32_t storageNodeId = FindStorageNodeIds(session, record.storageName, record.nodeName).storageNodeId;
    session.UpdateStorageNodeState(storageNodeId, state);
}

}  // namespace cloud
