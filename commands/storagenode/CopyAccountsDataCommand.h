#pragma once

#include <cstdint>
#include <string>

#include "cli/Command.h"

struct CopyAccountsDataCommandArguments {
    std::string server;
    std::string partner;
    std::string username;
    std::string userPassword;
    std::string provisioning;
    std::string nodeid;
    std::string storageroot;
    std::string invalidCabinets;
    int32_t threadcount = 0;
};

// "accounts.data.copy": copies the cabinet folders of the accounts listed in
// a provisioning file from their storage nodes into a local folder tree.
class CopyAccountsDataCommand : public CommandLine::Command<CopyAccountsDataCommandArguments> {
public:
    CopyAccountsDataCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const CopyAccountsDataCommandArguments& record) override;
};
