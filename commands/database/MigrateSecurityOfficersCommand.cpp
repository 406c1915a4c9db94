#include "commands/database/MigrateSecurityOfficersCommand.h"

namespace cloud {

MigrateSecurityOfficersCommand::MigrateSecurityOfficersCommand() {
    CommandLine::AddStringArgument(m_arguments, "server-uri",
                                   &MigrateSecurityOfficersCommandArguments::serverUri)
        .ValueName("<STRING>")
        .Description("MySQL server URI");
}

std::string MigrateSecurityOfficersCommand::Description(bool) const {
    return "Set SecurityOfficer flag for appropriate users";
}

void MigrateSecurityOfficersCommand::Execute(bool, const MigrateSecurityOfficersCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
