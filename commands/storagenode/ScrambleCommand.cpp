#include "commands/storagenode/ScrambleCommand.h"

#include <iostream>

#include "core/util/Scrambler.h"

ScrambleCommand::ScrambleCommand() {
    CommandLine::AddStringArgument(m_arguments, "data", &ScrambleCommandArguments::data)
        .ValueName("<STRING>");
}

std::string ScrambleCommand::Description(bool) const { return std::string(); }

void ScrambleCommand::Execute(bool, const ScrambleCommandArguments& record) {
    Scrambler scrambler;
    std::cout << scrambler.Scramble(record.data) << std::endl;
}
