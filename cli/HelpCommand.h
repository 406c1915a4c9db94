#pragma once

#include <string>

#include "cli/Command.h"

namespace CommandLine {

class UsagePrinter;

struct HelpCommandArguments {
    std::string command;
    bool hidden = false;
    bool arguments = false;
};

// The built-in "help": the command list, or the help of one command.
class HelpCommand : public Command<HelpCommandArguments> {
public:
    explicit HelpCommand(const UsagePrinter& printer);
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const HelpCommandArguments& record) override;

private:
    const UsagePrinter& m_printer;
};

}  // namespace CommandLine
