#include "commands/storagenode/UpdateStorageNodeStateCommand.h"

#include "commands/storagenode/StorageNodeConverters.h"

namespace cloud {

using Record = UpdateStorageNodeStateCommandArguments;

namespace {

void AddStorageFigure(CommandLine::Arguments& arguments, const char* name,
                      OptionalValue<int64_t> Record::*member) {
    CommandLine::AddMemberArgument<Record, OptionalValue<int64_t>>(
        arguments, name, member, &StorageNodeConverters::ConvertOptionalInt64)
        .ValueName("<NUMBER>")
        .Optional();
}

}  // namespace

UpdateStorageNodeStateCommand::UpdateStorageNodeStateCommand() {
    CommandLine::AddStringArgument(m_arguments, "storage-name", &Record::storageName)
        .ValueName("<STRING>")
        .Optional();
    CommandLine::AddStringArgument(m_arguments, "node-name", &Record::nodeName)
        .ValueName("<STRING>");
    CommandLine::AddStringArgument(m_arguments, "node-state", &Record::nodeState)
        .ValueName("<NAME>")
        .Optional();
    AddStorageFigure(m_arguments, "node-used-storage", &Record::nodeUsedStorage);
    AddStorageFigure(m_arguments, "node-total-storage", &Record::nodeTotalStorage);
    AddStorageFigure(m_arguments, "node-privileged-storage", &Record::nodePrivilegedStorage);
    CommandLine::AddStringArgument(m_arguments, "path-to-local-storage",
                                   &Record::pathToLocalStorage)
        .ValueName("<PATH>")
        .Optional();
}

std::string UpdateStorageNodeStateCommand::Description(bool) const { return std::string(); }

void UpdateStorageNodeStateCommand::Execute(bool, const Record&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
