#include "commands/storagenode/NginxMonitorCommand.h"

#include "commands/storagenode/StorageNodeConverters.h"

using Record = NginxMonitorCommandArguments;

NginxMonitorCommand::NginxMonitorCommand() {
    CommandLine::AddMemberArgument<Record, std::string>(
        m_arguments, "storage-name", &Record::storageName,
        &StorageNodeConverters::ConvertUnscrambledText)
        .ValueName("<STRING>");
    CommandLine::AddMemberArgument<Record, std::string>(
        m_arguments, "node-name", &Record::nodeName,
        &StorageNodeConverters::ConvertUnscrambledText)
        .ValueName("<STRING>");
    CommandLine::AddStringArgument(m_arguments, "bind-address", &Record::bindAddress)
        .ValueName("<HOST>");
    CommandLine::AddStringArgument(m_arguments, "bind-port", &Record::bindPort)
        .ValueName("<NUMBER>")
        .Optional()
        .Description("Storage Node bind port.");
    CommandLine::AddStringArgument(m_arguments, "install-dir", &Record::installDir)
        .ValueName("<PATH>")
        .Description("StorageNode installation directory containing 'nginx' folder.");
    CommandLine::AddMemberArgument<Record, int32_t>(m_arguments, "memory-threshold",
                                                    &Record::memoryThreshold,
                                                    &StorageNodeConverters::ConvertInt32)
        .ValueName("<NUMBER>")
        .Optional()
        .Description("Memory usage threshold (percents).");
}

std::string NginxMonitorCommand::Description(bool) const { return std::string(); }

void NginxMonitorCommand::Execute(bool, const Record&) {
    CommandLine::ThrowCommandNotAvailable();
}
