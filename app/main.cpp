#include <iostream>

#include "app/CommandRegistration.h"
#include "app/cli/Commands.h"
#include "app/cli/Dispatcher.h"
#include "db/SQLiteInitializer.h"

int main(int argc, char** argv) {
    int32_t exitCode = 1;
    try {
        // Outlives the commands: they may hold SQLite connections.
        db::SQLiteInitializer sqliteInitializer(0);
        CommandLine::Commands commands;
        RegisterCommands(commands);
        exitCode = CommandLine::RunCommandLine("Quindle", commands, argc, argv);
    } catch (const std::exception& e) {
        // Only start-up failures reach here; the dispatcher reports the rest.
        std::cerr << "Error: " << e.what() << std::endl;
        return 1;
    }
    std::cout.flush();
    return exitCode;
}
