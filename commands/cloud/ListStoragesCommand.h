#pragma once

#include <string>

#include "app/cli/Command.h"

namespace cloud {

struct ListStoragesCommandArguments {};

// "cloud.storages.list": writes the names of the logged-in partner's
// storages, one per line.
class ListStoragesCommand : public CommandLine::Command<ListStoragesCommandArguments> {
public:
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const ListStoragesCommandArguments& record) override;
};

}  // namespace cloud
