#include "commands/storagenode/GetConfigParamCommand.h"

#include <iostream>

#include "base/Exception.h"
#include "commands/storagenode/StorageNodeConverters.h"
#include "core/config/StorageNodeConfig.h"
#include "core/logging/LogRecord.h"

GetConfigParamCommand::GetConfigParamCommand() {
    CommandLine::AddMemberArgument<GetConfigParamCommandArguments, OptionalValue<std::string>>(
        m_arguments, "section", &GetConfigParamCommandArguments::section,
        &StorageNodeConverters::ConvertOptionalText)
        .ValueName("<STRING>")
        .Optional()
        .Description("Config section.");
    CommandLine::AddStringArgument(m_arguments, "key", &GetConfigParamCommandArguments::key)
        .ValueName("<STRING>")
        .Description("Config key.");
}

std::string GetConfigParamCommand::Description(bool) const {
    return "Get config.ini parameter's default value.";
}

void GetConfigParamCommand::Execute(bool, const GetConfigParamCommandArguments& record) {
    try {
        const std::string section = record.section.IsPresent() ? record.section.Value() : "General";
        std::cout << StorageNodeConfig::GetValueOrDefault(section, record.key) << std::flush;
    } catch (const Exception& e) {
        const std::string text =
            "Failed to get default value for config parameter " + record.key + ". " + e.what();
        LogRecordStart(LogLevel::Error) << text;
        throw Exception(text, 101);
    }
}
