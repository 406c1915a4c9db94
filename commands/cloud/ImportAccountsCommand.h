#pragma once

#include <string>

#include "app/cli/Command.h"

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

}  // namespace cloud
