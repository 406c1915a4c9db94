#pragma once

#include <string>

#include "cli/Command.h"
#include "core/logging/OptionalValue.h"

struct SetConfigParamCommandArguments {
    // "General" when not given.
    OptionalValue<std::string> section;
    std::string key;
    OptionalValue<std::string> value;
    bool duplicateToPrivate = false;
    bool useDefaultValue = false;
};

// "config.parameter.set": stores a value, or the effective default, under a
// section and key of config.ini, optionally also in the private config.
class SetConfigParamCommand : public CommandLine::Command<SetConfigParamCommandArguments> {
public:
    SetConfigParamCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const SetConfigParamCommandArguments& record) override;
};
