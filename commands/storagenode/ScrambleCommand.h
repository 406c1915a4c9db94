#pragma once

#include <string>

#include "cli/Command.h"

struct ScrambleCommandArguments {
    std::string data;
};

// "scramble": prints the scrambled form of a text, as configuration files
// keep secret values.
class ScrambleCommand : public CommandLine::Command<ScrambleCommandArguments> {
public:
    ScrambleCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const ScrambleCommandArguments& record) override;
};
