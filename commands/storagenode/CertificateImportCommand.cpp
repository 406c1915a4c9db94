#include "commands/storagenode/CertificateImportCommand.h"

CertificateImportCommand::CertificateImportCommand() {
    CommandLine::AddStringArgument(m_arguments, "certificate-file",
                                   &CertificateImportCommandArguments::certificateFile)
        .ValueName("<PATH>")
        .Description("Certificate file in PEM format to import.");
    CommandLine::AddStringArgument(m_arguments, "json-file",
                                   &CertificateImportCommandArguments::jsonFile)
        .ValueName("<PATH>")
        .Optional()
        .Description("Output file in JSON format containing array of trusted certificates.");
}

std::string CertificateImportCommand::Description(bool) const {
    return "Import trusted certificate.";
}

void CertificateImportCommand::Execute(bool, const CertificateImportCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}
