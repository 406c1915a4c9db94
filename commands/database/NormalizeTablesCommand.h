#pragma once

#include <string>

#include "cli/Command.h"

namespace cloud {

struct NormalizeTablesCommandArguments {
    std::string path;
    // The repair to make, "case" on the command line.
    std::string normalizationCase;
    bool dryRun = false;
};

// "tables.normalize": repairs derived data in the CodeBase tables of one
// database folder, one case per run.
class NormalizeTablesCommand : public CommandLine::Command<NormalizeTablesCommandArguments> {
public:
    NormalizeTablesCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable, const NormalizeTablesCommandArguments& record) override;
};

}  // namespace cloud
