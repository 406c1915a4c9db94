#pragma once

#include <string>

#include "cli/Command.h"
#include "core/logging/OptionalValue.h"

struct RenderConfigsFromTemplatesCommandArguments {
    // Given or not; when not, "storage_node_config.ini" of the destination.
    OptionalValue<std::string> snPrivateConfigPath;
    std::string templatesPath;
    std::string destinationPath;
};

// "storage.node.configs.render": renders the storage node's configuration
// files from the templates of its installation.
class RenderConfigsFromTemplatesCommand
    : public CommandLine::Command<RenderConfigsFromTemplatesCommandArguments> {
public:
    RenderConfigsFromTemplatesCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable,
                 const RenderConfigsFromTemplatesCommandArguments& record) override;
};
