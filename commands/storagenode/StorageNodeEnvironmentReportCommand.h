#pragma once

#include <string>

#include "cli/Command.h"

struct StorageNodeEnvironmentReportCommandArguments {
    std::string storageNodePrivateConfigPath;
    std::string storageName;
    std::string storageNodeName;
    std::string intention;
};

// "cloud.storage.node.environment.report": tells the management service
// that an installation or update of the node's software started, succeeded
// or failed, and which version runs on the node.
class StorageNodeEnvironmentReportCommand
    : public CommandLine::Command<StorageNodeEnvironmentReportCommandArguments> {
public:
    StorageNodeEnvironmentReportCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable,
                 const StorageNodeEnvironmentReportCommandArguments& record) override;
};
