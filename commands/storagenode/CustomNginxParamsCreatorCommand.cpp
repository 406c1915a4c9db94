#include "commands/storagenode/CustomNginxParamsCreatorCommand.h"

CustomNginxParamsCreatorCommand::CustomNginxParamsCreatorCommand() {
    CommandLine::AddStringArgument(
        m_arguments, "default-custom-configuration-path",
        &CustomNginxParamsCreatorCommandArguments::defaultCustomConfigurationPath)
        .ValueName("<PATH>")
        .Description("Path to default custom nginx config folder.");
    CommandLine::AddStringArgument(
        m_arguments, "nginx-configuration-file",
        &CustomNginxParamsCreatorCommandArguments::nginxConfigurationFile)
        .ValueName("<PATH>")
        .Description("Path to nginx.conf file.");
    CommandLine::AddStringArgument(
        m_arguments, "custom-configuration-path",
        &CustomNginxParamsCreatorCommandArguments::customConfigurationPath)
        .ValueName("<PATH>")
        .Description("Path to custom nginx config folder.");
}

std::string CustomNginxParamsCreatorCommand::Description(bool detailed) const {
    std::string text = "Move custom variables from nginx.conf to custom.d.";
    if (detailed) {
        text +=
            "\n\nCustom variables are:worker_processes in the root context;ssl options in the "
            "server context.";
    }
    return text;
}

void CustomNginxParamsCreatorCommand::Execute(bool,
                                              const CustomNginxParamsCreatorCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}
