#include "commands/storagenode/CopyAccountsDataCommand.h"

#include "commands/storagenode/StorageNodeConverters.h"

using Record = CopyAccountsDataCommandArguments;

CopyAccountsDataCommand::CopyAccountsDataCommand() {
    CommandLine::AddStringArgument(m_arguments, "server", &Record::server)
        .ValueName("<URI>")
        .Description(
            "Cloud server to get information from. Please provide in following format: "
            "https://server_ip_or_domain_name");
    CommandLine::AddStringArgument(m_arguments, "partner", &Record::partner)
        .ValueName("<STRING>")
        .Description("Root partner on provided cloud.");
    CommandLine::AddStringArgument(m_arguments, "username", &Record::username)
        .ValueName("<STRING>")
        .Description("Name of user with privileges to access data on cloud.");
    CommandLine::AddStringArgument(m_arguments, "user-password", &Record::userPassword)
        .ValueName("<STRING>")
        .Description("Password for provided user.");
    CommandLine::AddStringArgument(m_arguments, "provisioning", &Record::provisioning)
        .ValueName("<PATH>")
        .Description("Provisioning file path.");
    CommandLine::AddStringArgument(m_arguments, "nodeid", &Record::nodeid)
        .ValueName("<STRING>")
        .Description("Source node id.");
    CommandLine::AddStringArgument(m_arguments, "storageroot", &Record::storageroot)
        .ValueName("<PATH>")
        .Description("Target storage path to data copy.");
    CommandLine::AddMemberArgument<Record, int32_t>(m_arguments, "threadcount",
                                                    &Record::threadcount,
                                                    &StorageNodeConverters::ConvertInt32)
        .ValueName("<INT>")
        .Description("Threads count to account data copying.");
    CommandLine::AddStringArgument(m_arguments, "invalidCabinets", &Record::invalidCabinets)
        .ValueName("<PATH>")
        .Description("Invalid data target storage path.");
}

std::string CopyAccountsDataCommand::Description(bool) const {
    return "Copy accounts data from source node to target path.";
}

void CopyAccountsDataCommand::Execute(bool, const Record&) {
    CommandLine::ThrowCommandNotAvailable();
}
