#include "commands/storagenode/UpdateStorageNodeStateCommand.h"

#include "commands/storagenode/StorageNodeConverters.h"

namespace cloud {

namespace {

void AddStorageFigure(CommandLine::Arguments& arguments, const char* name,
                      OptionalValue<int64_t> UpdateStorageNodeStateCommandArguments::*member) {
    CommandLine::AddMemberArgument<UpdateStorageNodeStateCommandArguments, OptionalValue<int64_t>>(
        arguments, name, member, &StorageNodeConverters::ConvertOptionalInt64)
        .ValueName("<NUMBER>")
        .Optional();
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

void UpdateStorageNodeStateCommand::Execute(bool, const UpdateStorageNodeStateCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
