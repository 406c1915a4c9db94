#pragma once

#include <string>

#include "cli/Command.h"

struct CertificateImportCommandArguments {
    std::string certificateFile;
    std::string jsonFile;
};

// "certificate.import": adds one certificate file's text to the JSON list of
// trusted certificates unless it is listed already.
class CertificateImportCommand : public CommandLine::Command<CertificateImportCommandArguments> {
public:
    CertificateImportCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const CertificateImportCommandArguments& record) override;
};
