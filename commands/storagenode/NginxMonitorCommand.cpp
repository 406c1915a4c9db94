#include "commands/storagenode/NginxMonitorCommand.h"

#include "commands/storagenode/StorageNodeConverters.h"

NginxMonitorCommand::NginxMonitorCommand() {
    CommandLine::AddMemberArgument<NginxMonitorCommandArguments, std::string>(
        m_arguments, "storage-name", &NginxMonitorCommandArguments::storageName,
        &StorageNodeConverters::ConvertUnscrambledText)
        .ValueName("<STRING>");
    CommandLine::AddMemberArgument<NginxMonitorCommandArguments, std::string>(
        m_arguments, "node-name", &NginxMonitorCommandArguments::nodeName,
        &StorageNodeConverters::ConvertUnscrambledText)
        .ValueName("<STRING>");
    CommandLine::AddStringArgument(m_arguments, "bind-address",
                                   &NginxMonitorCommandArguments::bindAddress)
        .ValueName("<HOST>");
    CommandLine::AddStringArgument(m_arguments, "bind-port",
                                   &NginxMonitorCommandArguments::bindPort)
        .ValueName("<NUMBER>")
        .Optional()
        .Description("Storage Node bind port.");
    CommandLine::AddStringArgument(m_arguments, "install-dir",
                                   &NginxMonitorCommandArguments::installDir)
        .ValueName("<PATH>")
        .Description("StorageNode installation directory containing 'nginx' folder.");
    CommandLine::AddMemberArgument<NginxMonitorCommandArguments, int32_t>(
        m_arguments, "memory-threshold", &NginxMonitorCommandArguments::memoryThreshold,
        &StorageNodeConverters::ConvertInt32)
        .ValueName("<NUMBER>")
        .Optional()
        .Description("Memory usage threshold (percents).");
}

std::string NginxMonitorCommand::Description(bool) const { return std::string(); }

void NginxMonitorCommand::Execute(bool, const NginxMonitorCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}
