#pragma once

#include <string>
#include <vector>

#include "cli/Command.h"

namespace cloud {

struct RollbackTableChangesCommandArguments {
    // In the order given.
    std::vector<std::string> paths;
    std::string stage;
};

// "tables.downgrade": takes the CodeBase tables of each given folder one
// release step back into a new folder beside them.
class RollbackTableChangesCommand
    : public CommandLine::Command<RollbackTableChangesCommandArguments> {
public:
    RollbackTableChangesCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const RollbackTableChangesCommandArguments& record) override;
};

}  // namespace cloud
