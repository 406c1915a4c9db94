#pragma once

#include <string>

#include "cli/Command.h"
#include "service/soap/ISoapManagementServiceSession.h"

namespace cloud {

struct ImportAccountsCommandArguments {
    std::string importFileName;
};

// "cloud.accounts.import": creates backup accounts from a "|"-separated
// text file, one account per line.
class ImportAccountsCommand : public CommandLine::Command<ImportAccountsCommandArguments> {
public:
    ImportAccountsCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const ImportAccountsCommandArguments& record) override;
};

// The import of the lines of a file already read, over an open session;
// reports to the program log only. A failed line is counted and skipped;
// returns how many failed.
size_t ImportAccounts(ISoapManagementServiceSession& session, const std::vector<std::string>& lines);

// The product and partner names a line's fields stand for.
std::string NormalizeProductName(const std::string& product);
std::string NormalizePartnerName(const std::string& partner);

}  // namespace cloud
