#pragma once

#include <string>

#include "cli/Command.h"

struct GetBrandingValueCommandArguments {
    std::string key;
};

// "branding-config.parameter.get": prints one value of the branding file,
// chosen by key name.
class GetBrandingValueCommand : public CommandLine::Command<GetBrandingValueCommandArguments> {
public:
    GetBrandingValueCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const GetBrandingValueCommandArguments& record) override;
};
