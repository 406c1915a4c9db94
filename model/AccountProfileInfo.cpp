#include "model/AccountProfileInfo.h"

void AccountProfileInfo::ApplySpecified(const AccountProfileInfo& source) {
    ApplyIfSpecified(Id, source.Id);
    ApplyIfSpecified(PartnerId, source.PartnerId);
    ApplyIfSpecified(Name, source.Name);
    ApplyIfSpecified(ProfileData, source.ProfileData);
    ApplyIfSpecified(Version, source.Version);
}
