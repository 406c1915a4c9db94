#include "cli/Dispatcher.h"

#include <deque>
#include <iostream>

#include "cli/Exceptions.h"
#include "cli/Parser.h"
#include "core/logging/LogRecord.h"

namespace CommandLine {

namespace {

void RegisterGlobalArguments(Arguments& arguments) {
    AddFlagArgument(arguments, "machine-readable", &GlobalArguments::machineReadable)
        .Optional()
        .Description("Produce command output (if any) in machine-readable format.");
    AddFlagArgument(arguments, "non-interactive", &GlobalArguments::nonInteractive)
        .Optional()
        .Description("Do not ask questions (if any).");
    AddFlagArgument(arguments, "version", &GlobalArguments::version)
        .Optional()
        .Description("Print program version and exit.");
}

std::string ProgramFileName(int argc, const char* const* argv) {
    if (argc < 1 || argv[0] == nullptr) return std::string();
    const std::string path = argv[0];
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int32_t RunCommandLine(const std::string& title, Commands& commands, int argc,
                       const char* const* argv) {
    TokenQueue tokens;
    for (int i = 1; i < argc; ++i) tokens.emplace_back(argv[i]);

    Arguments globalArguments;
    RegisterGlobalArguments(globalArguments);
    CommandsWithHelp withHelp(commands, globalArguments, title, ProgramFileName(argc, argv));
    const UsagePrinter& printer = withHelp.Printer();

    if (tokens.empty()) {
        printer.Banner(true);
        std::cout << "\n";
        printer.UsageHint();
        return 0;
    }

    GlobalArguments global;
    try {
        ParseArguments(tokens, globalArguments, &global);
    } catch (...) {
        printer.Banner(true);
        std::cout << "\n";
        std::cout.flush();
        ReportCommandLineError(printer, true, std::string(), std::current_exception());
        return 1;
    }

    if (global.version) {
        printer.Banner(!global.machineReadable);
        return 0;
    }

    // A later command's secrets leave the process's command line now, not
    // when that command's turn comes after the earlier ones have run.
    for (size_t index = 0; index < tokens.size();) {
        const CommandInfo* info = nullptr;
        try {
            info = &withHelp.FindCommand(tokens[index], true);
        } catch (const std::exception&) {
            break;  // reported when the command's turn comes
        }
        index = OverwriteSecretsAhead(tokens, index + 1, info->command->GetArguments());
    }

    while (!tokens.empty()) {
        const std::string typedName = tokens.front();
        tokens.pop_front();
        try {
            const CommandInfo& info = withHelp.FindCommand(typedName, true);
            const std::string fullName = ResolveCommandName(withHelp, typedName);
            LogRecordStart(LogLevel::Log) << "{" << fullName << "} Command processing started.";
            info.command->Run(!global.machineReadable, !global.nonInteractive, tokens);
            LogRecordStart(LogLevel::Log) << "{" << fullName << "} Command processing finished.";
        } catch (const Exception& e) {
            std::cout.flush();
            ReportCommandLineError(printer, !global.machineReadable, typedName,
                                   std::current_exception());
            return e.ExitCode();
        } catch (...) {
            std::cout.flush();
            ReportCommandLineError(printer, !global.machineReadable, typedName,
                                   std::current_exception());
            return 1;
        }
    }
    return 0;
}

}  // namespace CommandLine
