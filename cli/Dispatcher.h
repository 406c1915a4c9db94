#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "cli/Commands.h"
#include "cli/CommandsWithHelp.h"

namespace CommandLine {

struct GlobalArguments {
    bool machineReadable = false;
    bool nonInteractive = false;
    bool version = false;
};

// Runs every command of the command line in turn; returns the exit code.
int32_t RunCommandLine(const std::string& title, Commands& commands, int argc,
                       const char* const* argv);

// Classifies the failure, prints it on standard error and logs it. The
// command name is the one typed, or empty for the global arguments.
void ReportCommandLineError(const UsagePrinter& printer, bool humanReadable,
                            const std::string& commandName, std::exception_ptr failure);

// A grave accent, the name and an apostrophe; arguments get a dash first.
std::string QuoteCommandName(const std::string& name);
std::string QuoteArgumentName(const std::string& name);

}  // namespace CommandLine
