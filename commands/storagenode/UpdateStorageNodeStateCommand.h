#pragma once

#include <cstdint>
#include <string>

#include "cli/Command.h"
#include "commands/storagenode/StorageNodeConstants.h"
#include "core/logging/OptionalValue.h"

namespace cloud {

struct UpdateStorageNodeStateCommandArguments {
    std::string storageName = DefaultStorageName;
    std::string nodeName;
    std::string nodeState;
    OptionalValue<int64_t> nodeUsedStorage;
    OptionalValue<int64_t> nodeTotalStorage;
    OptionalValue<int64_t> nodePrivilegedStorage;
    std::string pathToLocalStorage;
};

// "cloud.storage.node.state.update": reports a storage node's state and
// storage figures to the management service.
class UpdateStorageNodeStateCommand
    : public CommandLine::Command<UpdateStorageNodeStateCommandArguments> {
public:
    UpdateStorageNodeStateCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const UpdateStorageNodeStateCommandArguments& record) override;
};

}  // namespace cloud
