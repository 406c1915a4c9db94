#pragma once

#include <string>

#include "cli/Command.h"
#include "core/logging/OptionalValue.h"

struct GetConfigParamCommandArguments {
    // "General" when not given.
    OptionalValue<std::string> section;
    std::string key;
};

// "config.parameter.get": prints the effective value of a config.ini
// parameter that has a computed default.
class GetConfigParamCommand : public CommandLine::Command<GetConfigParamCommandArguments> {
public:
    GetConfigParamCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const GetConfigParamCommandArguments& record) override;
};
