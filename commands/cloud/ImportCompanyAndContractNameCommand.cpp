#include "commands/cloud/ImportCompanyAndContractNameCommand.h"

namespace cloud {

using Record = ImportCompanyAndContractNameCommandArguments;

ImportCompanyAndContractNameCommand::ImportCompanyAndContractNameCommand() {
    CommandLine::AddStringArgument(m_arguments, "import-file-name", &Record::importFileName)
        .ValueName("<PATH>");
    CommandLine::AddStringArgument(m_arguments, "delimiter", &Record::delimiter)
        .ValueName("<STRING>")
        .Optional();
}

std::string ImportCompanyAndContractNameCommand::Description(bool) const { return std::string(); }

void ImportCompanyAndContractNameCommand::Execute(bool, const Record&) {
    CommandLine::ThrowCommandNotAvailable();
}

}  // namespace cloud
