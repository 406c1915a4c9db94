#include "app/CommandRegistration.h"

#include <memory>

#include "commands/storagenode/FileChecksumCommand.h"

namespace {

template <typename CommandType>
void Register(CommandLine::Commands& commands, const char* name, bool hidden = false) {
    bool& hiddenFlag = CommandLine::AddCommand(commands, name, std::make_shared<CommandType>());
    if (hidden) {
        hiddenFlag = true;
    }
}

}  // namespace

void RegisterCommands(CommandLine::Commands& commands) {
    Register<FileChecksumCommand>(commands, "file.checksum");
}
