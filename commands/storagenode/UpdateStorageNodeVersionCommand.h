#pragma once

#include <string>

#include "cli/Command.h"

struct UpdateStorageNodeVersionCommandArguments {};

// "storage.node.version.log": records the program's version in the version
// files of the logs folder.
class UpdateStorageNodeVersionCommand
    : public CommandLine::Command<UpdateStorageNodeVersionCommandArguments> {
public:
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable,
                 const UpdateStorageNodeVersionCommandArguments& record) override;
};
