#include "commands/storagenode/ScrambleCommand.h"

ScrambleCommand::ScrambleCommand() {
    CommandLine::AddStringArgument(m_arguments, "data", &ScrambleCommandArguments::data)
        .ValueName("<STRING>");
}

std::string ScrambleCommand::Description(bool) const { return std::string(); }

void ScrambleCommand::Execute(bool, const ScrambleCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}
