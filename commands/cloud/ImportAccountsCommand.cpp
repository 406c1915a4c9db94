#include "commands/cloud/ImportAccountsCommand.h"

namespace cloud {

ImportAccountsCommand::ImportAccountsCommand() {
    CommandLine::AddStringArgument(m_arguments, "import-file-name",
                                   &ImportAccountsCommandArguments::importFileName)
        .ValueName("<PATH>")
        .Description("import-file format: DeviceName|DevicePassword|DeviceProduct");
}

std::string ImportAccountsCommand::Description(bool) const { return "Import account on server."; }

void ImportAccountsCommand::Execute(bool, const ImportAccountsCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
