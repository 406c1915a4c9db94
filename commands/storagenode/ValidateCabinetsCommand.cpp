#include "commands/storagenode/ValidateCabinetsCommand.h"

using Record = ValidateCabinetsCommandArguments;

ValidateCabinetsCommand::ValidateCabinetsCommand() {
    CommandLine::AddStringArgument(m_arguments, "storage", &Record::storage)
        .ValueName("<PATH>")
        .Description("Path to storage folder.");
    CommandLine::AddStringArgument(m_arguments, "pocket", &Record::pocket)
        .ValueName("<PATH>")
        .Description("Path to invalid data folder.");
    // Boolean values are given as 1 or 0.
    CommandLine::AddFlagArgument(m_arguments, "runInCycle", &Record::runInCycle)
        .ValueName("<BOOL>")
        .Description("Run validation in cycle or once.");
    CommandLine::AddFlagArgument(m_arguments, "validateCabinets", &Record::validateCabinets)
        .ValueName("<BOOL>")
        .Optional()
        .Description("Validate storage cabinets.");
    CommandLine::AddFlagArgument(m_arguments, "validateSlices", &Record::validateSlices)
        .ValueName("<BOOL>")
        .Optional()
        .Description("Validate storage slices.");
    CommandLine::AddFlagArgument(m_arguments, "readOnlyMode", &Record::readOnlyMode)
        .ValueName("<BOOL>")
        .Description("Read only mode.");
}

std::string ValidateCabinetsCommand::Description(bool) const { return std::string(); }

void ValidateCabinetsCommand::Execute(bool, const Record&) {
    CommandLine::ThrowCommandNotAvailable();
}
