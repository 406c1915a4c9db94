#pragma once

#include <string>

#include "cli/Command.h"
#include "core/logging/OptionalValue.h"

namespace cloud {

// The optional texts are marked as given also for an empty value.
struct UpdateStorageNodeCommandArguments {
    OptionalValue<std::string> storageName;
    std::string nodeName;
    OptionalValue<std::string> nodeFamily;
    OptionalValue<std::string> nodeUser;
    OptionalValue<std::string> nodePassword;
    OptionalValue<std::string> nodeHost;
    OptionalValue<std::string> nodePath;
    OptionalValue<std::string> nodeGatewayHost;
    OptionalValue<std::string> nodeHttpGatewayHost;
};

// "cloud.storage.node.info.update": changes the access data that the
// management service keeps for an existing storage node.
class UpdateStorageNodeCommand : public CommandLine::Command<UpdateStorageNodeCommandArguments> {
public:
    UpdateStorageNodeCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const UpdateStorageNodeCommandArguments& record) override;
};

}  // namespace cloud
