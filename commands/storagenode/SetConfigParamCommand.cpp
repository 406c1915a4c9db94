#include "commands/storagenode/SetConfigParamCommand.h"

#include "base/Exception.h"
#include "commands/storagenode/ConfigIniFiles.h"
#include "commands/storagenode/StorageNodeConverters.h"
#include "core/config/StorageNodeConfig.h"
#include "core/logging/LogRecord.h"

namespace {

// Every failure is logged and passed on behind a prefix naming the key.
template <typename Steps>
void RunGuarded(const std::string& key, Steps steps) {
    try {
        steps();
    } catch (const Exception& e) {
        const std::string text = "Failed to set config parameter " + key + ". " + e.what();
        LogRecordStart(LogLevel::Error) << text;
        throw Exception(text, 101);
    }
}

void CheckValueSource(const SetConfigParamCommandArguments& record) {
    if (record.value.IsPresent() == record.useDefaultValue) {
        throw Exception("Specify -value or -use-default-value", 101);
    }
}

}  // namespace

SetConfigParamCommand::SetConfigParamCommand() {
    CommandLine::AddMemberArgument<SetConfigParamCommandArguments, OptionalValue<std::string>>(
        m_arguments, "section", &SetConfigParamCommandArguments::section,
        &StorageNodeConverters::ConvertOptionalText)
        .ValueName("<STRING>")
        .Optional()
        .Description("Config section.");
    CommandLine::AddStringArgument(m_arguments, "key", &SetConfigParamCommandArguments::key)
        .ValueName("<STRING>")
        .Description("Config key.");
    CommandLine::AddMemberArgument<SetConfigParamCommandArguments, OptionalValue<std::string>>(
        m_arguments, "value", &SetConfigParamCommandArguments::value,
        &StorageNodeConverters::ConvertOptionalText)
        .ValueName("<STRING>")
        .Optional()
        .Description("Value. If not specified default value will be set.");
    CommandLine::AddFlagArgument(m_arguments, "duplicate-to-private",
                                 &SetConfigParamCommandArguments::duplicateToPrivate)
        .Optional()
        .Description("Duplicate to private.");
    CommandLine::AddFlagArgument(m_arguments, "use-default-value",
                                 &SetConfigParamCommandArguments::useDefaultValue)
        .Optional()
        .Description("Use default option value.");
}

std::string SetConfigParamCommand::Description(bool) const { return "Set config.ini parameter."; }

void SetConfigParamCommand::Execute(bool, const SetConfigParamCommandArguments& record) {
    RunGuarded(record.key, [&] {
        CheckValueSource(record);
        const std::string section = record.section.IsPresent() ? record.section.Value() : "General";
        const std::string value = record.useDefaultValue
                                      ? StorageNodeConfig::GetValueOrDefault(section, record.key)
                                      : record.value.Value();
        SetConfigIniValue(section, record.key, value);
        if (record.duplicateToPrivate) {
            SetPrivateConfigValue(section, record.key, value);
        }
    });
}
