#include <iostream>

#include "app/CommandRegistration.h"
#include "app/ProcessEnvironment.h"
#include "cli/ArgumentMemory.h"
#include "cli/Commands.h"
#include "cli/Dispatcher.h"
#include "cli/UsagePrinter.h"
#include "core/config/BrandingConfig.h"

int main(int argc, char** argv) {
    int32_t exitCode = 1;
    try {
        ProcessEnvironment environment;
        SetUpConsoleAndArguments(argc, argv);
        const CommandLine::ArgumentMemory argumentMemory(argc, argv);
        environment.CompleteStartUp();
        {
            CommandLine::Commands commands;
            RegisterCommands(commands, environment.GetBrandingIdentityPairCopy());
            CommandLine::SetBannerCopyrightProvider(
                [] { return BrandingConfig::GetParameter(BrandingConfig::Load("", 0), 3); });
            exitCode = CommandLine::RunCommandLine("Quindle", commands, argc, argv);
        }
        // The services end here, after the commands.
    } catch (const std::exception& e) {
        // Only start-up failures reach here; the dispatcher reports the rest.
        std::cerr << "Error: " << e.what() << std::endl;
        return 1;
    }
    return CheckStandardOutput(exitCode);
}
