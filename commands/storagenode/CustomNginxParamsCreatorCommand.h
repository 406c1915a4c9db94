/*
 * Declares the command that collects custom nginx parameters, together with its three path
 * arguments.
 */
#pragma once

#include <string>

#include "cli/Command.h"

struct CustomNginxParamsCreatorCommandArguments {
    // When this file is missing, existing custom files are ignored and the defaults apply.
    std::string nginxConfigurationFile;
    std::string defaultCustomConfigurationPath;
    std::string customConfigurationPath;
};

// "storage.node.nginx.custom.config.create": collects the custom nginx
// parameters into root_context.conf and server_context.conf.
class CustomNginxParamsCreatorCommand
    : public CommandLine::Command<CustomNginxParamsCreatorCommandArguments> {
public:
    CustomNginxParamsCreatorCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable,
                 const CustomNginxParamsCreatorCommandArguments& record) override;
};
