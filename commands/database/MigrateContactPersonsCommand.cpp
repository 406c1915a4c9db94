#include "commands/database/MigrateContactPersonsCommand.h"

namespace cloud {

using Record = MigrateContactPersonsCommandArguments;

MigrateContactPersonsCommand::MigrateContactPersonsCommand() {
    CommandLine::AddStringArgument(m_arguments, "path", &Record::path)
        .ValueName("<PATH>")
        .Description("Path to directory where table files are located");
    CommandLine::AddStringArgument(m_arguments, "server-uri", &Record::serverUri)
        .ValueName("<PATH>")
        .Description("MySQL server URI");
}

std::string MigrateContactPersonsCommand::Description(bool) const {
    return "Move contact persons data from contact persons table to users table";
}

void MigrateContactPersonsCommand::Execute(bool, const Record&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
