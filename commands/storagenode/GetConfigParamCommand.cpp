#include "commands/storagenode/GetConfigParamCommand.h"

#include "commands/storagenode/StorageNodeConverters.h"

using Record = GetConfigParamCommandArguments;

GetConfigParamCommand::GetConfigParamCommand() {
    CommandLine::AddMemberArgument<Record, OptionalValue<std::string>>(
        m_arguments, "section", &Record::section, &StorageNodeConverters::ConvertOptionalText)
        .ValueName("<STRING>")
        .Optional()
        .Description("Config section.");
    CommandLine::AddStringArgument(m_arguments, "key", &Record::key)
        .ValueName("<STRING>")
        .Description("Config key.");
}

std::string GetConfigParamCommand::Description(bool) const {
    return "Get config.ini parameter's default value.";
}

void GetConfigParamCommand::Execute(bool, const Record&) {
    CommandLine::ThrowCommandNotAvailable();
}
