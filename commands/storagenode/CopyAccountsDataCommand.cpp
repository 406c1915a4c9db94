#include "commands/storagenode/CopyAccountsDataCommand.h"

#include "commands/storagenode/StorageNodeConverters.h"

CopyAccountsDataCommand::CopyAccountsDataCommand() {
    CommandLine::AddStringArgument(m_arguments, "server", &CopyAccountsDataCommandArguments::server)
        .ValueName("<URI>")
        .Description(
            "Cloud server to get information from. Please provide in following format: "
            "https://server_ip_or_domain_name");
    CommandLine::AddStringArgument(m_arguments, "partner",
                                   &CopyAccountsDataCommandArguments::partner)
        .ValueName("<STRING>")
        .Description("Root partner on provided cloud.");
    CommandLine::AddStringArgument(m_arguments, "username",
                                   &CopyAccountsDataCommandArguments::username)
        .ValueName("<STRING>")
        .Description("Name of user with privileges to access data on cloud.");
    CommandLine::AddStringArgument(m_arguments, "user-password",
                                   &CopyAccountsDataCommandArguments::userPassword)
        .ValueName("<STRING>")
        .Description("Password for provided user.")
        .Secret();
    CommandLine::AddStringArgument(m_arguments, "provisioning",
                                   &CopyAccountsDataCommandArguments::provisioning)
        .ValueName("<PATH>")
        .Description("Provisioning file path.");
    CommandLine::AddStringArgument(m_arguments, "nodeid", &CopyAccountsDataCommandArguments::nodeid)
        .ValueName("<STRING>")
        .Description("Source node id.");
    CommandLine::AddStringArgument(m_arguments, "storageroot",
                                   &CopyAccountsDataCommandArguments::storageroot)
        .ValueName("<PATH>")
        .Description("Target storage path to data copy.");
    CommandLine::AddMemberArgument<CopyAccountsDataCommandArguments, int32_t>(
        m_arguments, "threadcount", &CopyAccountsDataCommandArguments::threadcount,
        &StorageNodeConverters::ConvertInt32)
        .ValueName("<INT>")
        .Description("Threads count to account data copying.");
    CommandLine::AddStringArgument(m_arguments, "invalidCabinets",
                                   &CopyAccountsDataCommandArguments::invalidCabinets)
        .ValueName("<PATH>")
        .Description("Invalid data target storage path.");
}

std::string CopyAccountsDataCommand::Description(bool) const {
    return "Copy accounts data from source node to target path.";
}

void CopyAccountsDataCommand::Execute(bool, const CopyAccountsDataCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}
