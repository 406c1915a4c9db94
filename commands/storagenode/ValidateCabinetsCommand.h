#pragma once

#include <string>

#include "cli/Command.h"

struct ValidateCabinetsCommandArguments {
    std::string storage;
    std::string pocket;
    bool runInCycle = false;
    bool validateCabinets = true;
    bool validateSlices = true;
    bool readOnlyMode = true;
};

// "cabinets.validate": checks every cabinet (and slice) of a storage folder
// account by account and moves bad files into the pocket.
class ValidateCabinetsCommand : public CommandLine::Command<ValidateCabinetsCommandArguments> {
public:
    ValidateCabinetsCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const ValidateCabinetsCommandArguments& record) override;
};
