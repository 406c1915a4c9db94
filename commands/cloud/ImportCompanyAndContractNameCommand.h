#pragma once

#include <string>

#include "app/cli/Command.h"

namespace cloud {

struct ImportCompanyAndContractNameCommandArguments {
    std::string importFileName;
    std::string delimiter = ";";
};

// "cloud.custom-columns.import": sets the company and contract names of
// existing accounts from a delimited text file, one account per line.
class ImportCompanyAndContractNameCommand
    : public CommandLine::Command<ImportCompanyAndContractNameCommandArguments> {
public:
    ImportCompanyAndContractNameCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable,
                 const ImportCompanyAndContractNameCommandArguments& record) override;
};

}  // namespace cloud
