#include "commands/storagenode/RenderConfigsFromTemplatesCommand.h"

#include "commands/storagenode/StorageNodeConverters.h"

RenderConfigsFromTemplatesCommand::RenderConfigsFromTemplatesCommand() {
    CommandLine::AddMemberArgument<RenderConfigsFromTemplatesCommandArguments,
                                   OptionalValue<std::string>>(
        m_arguments, "sn-private-config-path",
        &RenderConfigsFromTemplatesCommandArguments::snPrivateConfigPath,
        &StorageNodeConverters::ConvertOptionalText)
        .ValueName("<PATH>")
        .Optional()
        .Description("Storage private config path.");
    CommandLine::AddStringArgument(m_arguments, "destination-path",
                                   &RenderConfigsFromTemplatesCommandArguments::destinationPath)
        .ValueName("<PATH>")
        .Description("Installed program path.");
    CommandLine::AddStringArgument(m_arguments, "templates-path",
                                   &RenderConfigsFromTemplatesCommandArguments::templatesPath)
        .ValueName("<PATH>")
        .Description("Templates path.");
}

std::string RenderConfigsFromTemplatesCommand::Description(bool) const {
    return "Render config files from templates.";
}

void RenderConfigsFromTemplatesCommand::Execute(bool,
                                                const RenderConfigsFromTemplatesCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}
