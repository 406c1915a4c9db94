#pragma once

#include <string>

#include "cli/Command.h"

namespace cloud {

struct AddStorageNodeCommandArguments {
    std::string storageName;
    std::string nodeName;
    std::string nodeFamily;
    std::string nodeUser;
    std::string nodePassword;
    std::string nodeHost;
    std::string nodePath;
    std::string nodeGatewayHost;
    std::string nodeHttpGatewayHost;
};

// "cloud.storage.node.add": registers a new storage node with the
// management service, creating its storage when the partner has none.
class AddStorageNodeCommand : public CommandLine::Command<AddStorageNodeCommandArguments> {
public:
    AddStorageNodeCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const AddStorageNodeCommandArguments& record) override;
};

}  // namespace cloud
