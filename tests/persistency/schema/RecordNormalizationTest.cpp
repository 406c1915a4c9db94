/*
 * Tests two record transformations that return changed copies. NormalizeJobIds clears zero root
 * and parent job links, and MaskAccountProfile hides a set local mirror password. After each call
 * the test checks that the input itself is unchanged.
 */
#include <gtest/gtest.h>

#include "persistency/schema/RecordNormalization.h"

namespace {

TEST(NormalizeJobIdsTest, OnlyZeroIdentifiersBecomeUnset) {
    JobInfo job;
    job.Id = 0;
    job.Descriptor.RootJobId = 0;
    job.Descriptor.ParentJobId = 0;
    job.Descriptor.PartnerId = 0;
    const JobInfo normalized = NormalizeJobIds(job);
    EXPECT_FALSE(normalized.Descriptor.RootJobId.IsPresent());
    EXPECT_FALSE(normalized.Descriptor.ParentJobId.IsPresent());
    // Only the two job links are cleared. A zero PartnerId and a zero Id stay present as 0.
    EXPECT_EQ(normalized.Descriptor.PartnerId, OptionalValue<int32_t>(0));
    EXPECT_EQ(normalized.Id, OptionalValue<int32_t>(0));
    // The input job still holds 0, so the normalization worked on a copy.
    EXPECT_EQ(job.Descriptor.RootJobId, OptionalValue<int32_t>(0));

    job.Descriptor.RootJobId = 3;
    job.Descriptor.ParentJobId = -1;
    // Non-zero links stay as they are, even the negative -1, so the whole result equals the input.
    EXPECT_EQ(NormalizeJobIds(job), job);
}

TEST(MaskAccountProfileTest, HidesOnlyAPresentMirrorPassword) {
    AccountProfileInfo profile;
    profile.Name = OptionalNonEmptyString("p");
    // Without profile data there is nothing to mask, and the copy equals the input.
    EXPECT_EQ(MaskAccountProfile(profile), profile);

    AccountProfileData data;
    data.LocalMirraneSettings = LocalMirraneSettings();
    profile.ProfileData = data;
    // Mirror settings without a password are also left as they are.
    EXPECT_EQ(MaskAccountProfile(profile), profile);

    profile.ProfileData.Value().LocalMirraneSettings.Value().UserName = OptionalNonEmptyString("backup");
    profile.ProfileData.Value().LocalMirraneSettings.Value().Password = OptionalNonEmptyString("secret");
    const AccountProfileInfo masked = MaskAccountProfile(profile);
    // Only the password becomes "*****". The user name next to it is kept.
    EXPECT_EQ(masked.ProfileData.Value().LocalMirraneSettings.Value().Password,
              NameText(OptionalNonEmptyString("*****")));
    EXPECT_EQ(masked.ProfileData.Value().LocalMirraneSettings.Value().UserName,
              NameText(OptionalNonEmptyString("backup")));
    // The original profile still holds "secret", so the masking changed only the returned copy.
    EXPECT_EQ(profile.ProfileData.Value().LocalMirraneSettings.Value().Password,
              NameText(OptionalNonEmptyString("secret")));
}

}  // namespace
