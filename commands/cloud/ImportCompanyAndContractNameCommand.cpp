#include "commands/cloud/ImportCompanyAndContractNameCommand.h"

namespace cloud {

ImportCompanyAndContractNameCommand::ImportCompanyAndContractNameCommand() {
    CommandLine::AddStringArgument(m_arguments, "import-file-name",
                                   &ImportCompanyAndContractNameCommandArguments::importFileName)
        .ValueName("<PATH>");
    CommandLine::AddStringArgument(m_arguments, "delimiter",
                                   &ImportCompanyAndContractNameCommandArguments::delimiter)
        .ValueName("<STRING>")
        .Optional();
}

std::string ImportCompanyAndContractNameCommand::Description(bool) const { return std::string(); }

void ImportCompanyAndContractNameCommand::Execute(
    bool, const ImportCompanyAndContractNameCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
