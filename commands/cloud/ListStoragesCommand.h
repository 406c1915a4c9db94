#pragma once

#include <ostream>
#include <string>

#include "cli/Command.h"
#include "service/soap/ISoapManagementServiceSession.h"

namespace cloud {

struct ListStoragesCommandArguments {};

// "cloud.storages.list": writes the names of the logged-in partner's
// storages, one per line, in the service's order.
class ListStoragesCommand : public CommandLine::Command<ListStoragesCommandArguments> {
public:
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const ListStoragesCommandArguments& record) override;
};

// The listing over an open session; each line is flushed as it is written.
void ListStorages(ISoapManagementServiceSession& session, std::ostream& out);

}  // namespace cloud
