#pragma once

#include <string>
#include <vector>

#include "cli/Command.h"
#include "service/soap/ISoapManagementServiceSession.h"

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

// The import of the lines of a file already read, over an open session;
// reports to the program log only. Fails before the first line when the
// partner lacks one of the two columns; returns how many lines failed.
size_t ImportCompanyAndContractNames(ISoapManagementServiceSession& session,
                                     const std::vector<std::string>& lines, const std::string& delimiter);

}  // namespace cloud
