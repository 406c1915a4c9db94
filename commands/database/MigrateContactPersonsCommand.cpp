#include "commands/database/MigrateContactPersonsCommand.h"

namespace cloud {

MigrateContactPersonsCommand::MigrateContactPersonsCommand() {
    CommandLine::AddStringArgument(m_arguments, "path",
                                   &MigrateContactPersonsCommandArguments::path)
        .ValueName("<PATH>")
        .Description("Path to directory where table files are located");
    CommandLine::AddStringArgument(m_arguments, "server-uri",
                                   &MigrateContactPersonsCommandArguments::serverUri)
        .ValueName("<PATH>")
        .Description("MySQL server URI");
}

std::string MigrateContactPersonsCommand::Description(bool) const {
    return "Move contact persons data from contact persons table to users table";
}

void MigrateContactPersonsCommand::Execute(bool, const MigrateContactPersonsCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
