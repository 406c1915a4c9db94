#include "commands/storagenode/ValidateCabinetsCommand.h"

ValidateCabinetsCommand::ValidateCabinetsCommand() {
    CommandLine::AddStringArgument(m_arguments, "storage",
                                   &ValidateCabinetsCommandArguments::storage)
        .ValueName("<PATH>")
        .Description("Path to storage folder.");
    CommandLine::AddStringArgument(m_arguments, "pocket", &ValidateCabinetsCommandArguments::pocket)
        .ValueName("<PATH>")
        .Description("Path to invalid data folder.");
    // Boolean values are given as 1 or 0.
    CommandLine::AddFlagArgument(m_arguments, "runInCycle",
                                 &ValidateCabinetsCommandArguments::runInCycle)
        .ValueName("<BOOL>")
        .Description("Run validation in cycle or once.");
    CommandLine::AddFlagArgument(m_arguments, "validateCabinets",
                                 &ValidateCabinetsCommandArguments::validateCabinets)
        .ValueName("<BOOL>")
        .Optional()
        .Description("Validate storage cabinets.");
    CommandLine::AddFlagArgument(m_arguments, "validateSlices",
                                 &ValidateCabinetsCommandArguments::validateSlices)
        .ValueName("<BOOL>")
        .Optional()
        .Description("Validate storage slices.");
    CommandLine::AddFlagArgument(m_arguments, "readOnlyMode",
                                 &ValidateCabinetsCommandArguments::readOnlyMode)
        .ValueName("<BOOL>")
        .Description("Read only mode.");
}

std::string ValidateCabinetsCommand::Description(bool) const { return std::string(); }

void ValidateCabinetsCommand::Execute(bool, const ValidateCabinetsCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}
