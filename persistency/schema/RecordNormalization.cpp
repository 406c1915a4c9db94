/*
 * Both functions return adjusted copies and leave their input unchanged.
 */
#include "persistency/schema/RecordNormalization.h"

namespace {

void UnsetZero(OptionalValue<int32_t>& id) {
    // Only an exact 0 is unset: 0 becomes unset, 7 stays 7, and an unset value stays unset.
    if (id.IsPresent() && id.Value() == 0) {
        id.Reset();
    }
}

}  // namespace

JobInfo NormalizeJobIds(const JobInfo& job) {
    JobInfo copy = job;
    UnsetZero(copy.Descriptor.RootJobId);
    UnsetZero(copy.Descriptor.ParentJobId);
    return copy;
}

AccountProfileInfo MaskAccountProfile(const AccountProfileInfo& profile) {
    AccountProfileInfo copy = profile;
    // Each level is checked before Value() is called, so missing profile data or missing settings
    // return the copy unchanged.
    if (copy.ProfileData.IsPresent() && copy.ProfileData.Value().LocalMirraneSettings.IsPresent()) {
        NameText& password = copy.ProfileData.Value().LocalMirraneSettings.Value().Password;
        if (password.IsPresent()) {
            password = OptionalNonEmptyString(kMaskedProfilePassword);
        }
    }
    return copy;
}
