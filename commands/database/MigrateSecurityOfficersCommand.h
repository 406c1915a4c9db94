#pragma once

#include <string>

#include "app/cli/Command.h"

namespace cloud {

struct MigrateSecurityOfficersCommandArguments {
    std::string serverUri;
};

// "cloud.security-officers.migrate": makes the first-logged-in super user of
// every suitable partner its security officer.
class MigrateSecurityOfficersCommand
    : public CommandLine::Command<MigrateSecurityOfficersCommandArguments> {
public:
    MigrateSecurityOfficersCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable,
                 const MigrateSecurityOfficersCommandArguments& record) override;
};

}  // namespace cloud
