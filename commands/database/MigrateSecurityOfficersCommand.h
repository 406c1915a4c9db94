#pragma once

#include <string>
#include <vector>

#include "cli/Command.h"
#include "model/PartnerInfo.h"
#include "model/UserInfo.h"

namespace cloud {

struct MigrateSecurityOfficersCommandArguments {
    std::string serverUri;
};

// "cloud.security-officers.migrate": makes the first-logged-in super user of
// every suitable partner its security officer.
// Resellers, end customers and partners registered through the integration
// interface get a security officer.
bool IsSecurityOfficerPartner(const PartnerInfo& partner);
// The super user with the earliest first-login time that is set and not 0
// (the first in the list on equal times); null when none qualifies.
const UserInfo* ChooseSecurityOfficer(const std::vector<UserInfo>& superUsers);

class MigrateSecurityOfficersCommand
    : public CommandLine::Command<MigrateSecurityOfficersCommandArguments> {
public:
    MigrateSecurityOfficersCommand();
    std::string Description(bool detailed) const override;
    void Execute(bool humanReadable,
                 const MigrateSecurityOfficersCommandArguments& record) override;
};

}  // namespace cloud
