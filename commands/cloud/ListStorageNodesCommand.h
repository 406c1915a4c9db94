#pragma once

#include <string>

#include "app/cli/Command.h"
#include "commands/cloud/CloudConstants.h"

namespace cloud {

struct ListStorageNodesCommandArguments {
    std::string storageName = DefaultStorageName;
};

// "cloud.storage.nodes.list": writes the storage nodes of one storage with
// their hosts, one per line.
class ListStorageNodesCommand : public CommandLine::Command<ListStorageNodesCommandArguments> {
public:
    ListStorageNodesCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const ListStorageNodesCommandArguments& record) override;
};

}  // namespace cloud
