#include "commands/storagenode/RenderConfigsFromTemplatesCommand.h"

#include "commands/storagenode/StorageNodeConverters.h"

using Record = RenderConfigsFromTemplatesCommandArguments;

RenderConfigsFromTemplatesCommand::RenderConfigsFromTemplatesCommand() {
    CommandLine::AddMemberArgument<Record, OptionalValue<std::string>>(
        m_arguments, "sn-private-config-path", &Record::snPrivateConfigPath,
        &StorageNodeConverters::ConvertOptionalText)
        .ValueName("<PATH>")
        .Optional()
        .Description("Storage private config path.");
    CommandLine::AddStringArgument(m_arguments, "destination-path", &Record::destinationPath)
        .ValueName("<PATH>")
        .Description("Installed program path.");
    CommandLine::AddStringArgument(m_arguments, "templates-path", &Record::templatesPath)
        .ValueName("<PATH>")
        .Description("Templates path.");
}

std::string RenderConfigsFromTemplatesCommand::Description(bool) const {
    return "Render config files from templates.";
}

void RenderConfigsFromTemplatesCommand::Execute(bool, const Record&) {
    CommandLine::ThrowCommandNotAvailable();
}
