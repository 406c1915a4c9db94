#include "commands/storagenode/UpdateStorageNodeVersionCommand.h"

std::string UpdateStorageNodeVersionCommand::Description(bool) const {
    return "Update content of cloud-sn.version.log and cloud-sn.version.txt files";
}

void UpdateStorageNodeVersionCommand::Execute(bool,
                                              const UpdateStorageNodeVersionCommandArguments&) {
    CommandLine::ThrowCommandNotAvailable();
}
