#pragma once

#include <memory>
#include <string>

#include "cli/Commands.h"
#include "cli/HelpCommand.h"
#include "cli/UsagePrinter.h"

namespace CommandLine {

// The program's commands plus the built-in "help", and the usage printer
// over both. A typed name that is a prefix of "help" (the empty name too)
// selects help unless it also selects a registered command.
class CommandsWithHelp : public ICommands {
public:
    CommandsWithHelp(Commands& commands, const Arguments& globalArguments, std::string title,
                     std::string programFileName);
    CommandsWithHelp(Commands& commands, const Arguments& globalArguments, std::string title,
                     std::string programFileName, int width);

    bool& HiddenFlag(const std::string& name, bool includeHidden) override;
    const CommandInfo& FindCommand(const std::string& name, bool includeHidden) const override;
    std::unique_ptr<INameEnumerator> CreateNameEnumerator(const std::string& prefix,
                                                          bool includeHidden) const override;

    const UsagePrinter& Printer() const { return m_printer; }

private:
    Commands& m_commands;
    UsagePrinter m_printer;
    CommandInfo m_help;
};

}  // namespace CommandLine
