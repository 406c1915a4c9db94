#pragma once

#include <ostream>
#include <string>

#include "cli/Command.h"
#include "commands/cloud/CloudConstants.h"
#include "service/soap/ISoapManagementServiceSession.h"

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

// The listing over an open session: "name (host)" per node; an empty
// storage name takes the first storage. Fails (101) for an unknown name
// before anything is written.
void ListStorageNodes(ISoapManagementServiceSession& session, const std::string& storageName,
                      std::ostream& out);

}  // namespace cloud
