#include "commands/storagenode/CertificateImportCommand.h"

using Record = CertificateImportCommandArguments;

CertificateImportCommand::CertificateImportCommand() {
    CommandLine::AddStringArgument(m_arguments, "certificate-file", &Record::certificateFile)
        .ValueName("<PATH>")
        .Description("Certificate file in PEM format to import.");
    CommandLine::AddStringArgument(m_arguments, "json-file", &Record::jsonFile)
        .ValueName("<PATH>")
        .Optional()
        .Description("Output file in JSON format containing array of trusted certificates.");
}

std::string CertificateImportCommand::Description(bool) const {
    return "Import trusted certificate.";
}

void CertificateImportCommand::Execute(bool, const Record&) {
    CommandLine::ThrowCommandNotAvailable();
}
