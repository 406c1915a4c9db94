/*
 * Defines the built-in help command. The constructor binds three optional arguments to the fields
 * of HelpCommandArguments. Execute reads the filled record and, after the human banner, prints
 * either one command's help or the command list through the shared UsagePrinter.
 */
#include "cli/HelpCommand.h"

#include <iostream>

#include "cli/UsagePrinter.h"

namespace CommandLine {

HelpCommand::HelpCommand(const UsagePrinter& printer) : m_printer(printer) {
    AddStringArgument(m_arguments, "command", &HelpCommandArguments::command)
        .ValueName("<NAME>")
        .Optional()
        .Description("Specific command name to print help information about.");
    AddFlagArgument(m_arguments, "hidden", &HelpCommandArguments::hidden)
        .Optional()
        .Hidden()
        .Description("Display commands and arguments which are hidden by default.");
    AddFlagArgument(m_arguments, "arguments", &HelpCommandArguments::arguments)
        .Optional()
        .Description("Print list of command arguments instead of description.");
}

std::string HelpCommand::Description(bool) const { return "Print various help information."; }

void HelpCommand::Execute(bool, const HelpCommandArguments& record) {
    m_printer.Banner(true);
    std::cout << "\n";
    // A named command takes precedence, so the -arguments flag then has no effect, while -hidden
    // reaches both paths.
    if (!record.command.empty()) {
        m_printer.CommandHelp(std::cout, record.command, record.hidden);
    } else {
        m_printer.CommandList(std::cout, record.arguments, record.hidden);
    }
}

}  // namespace CommandLine
