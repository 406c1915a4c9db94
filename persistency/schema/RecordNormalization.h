#pragma once

#include "model/AccountProfileInfo.h"
#include "model/JobInfo.h"

// A copy of the job in which a root or parent job identifier set to 0 (the
// "no job" of older stores) is unset.
JobInfo NormalizeJobIds(const JobInfo& job);

// The text that stands for a masked password.
inline constexpr const char* kMaskedProfilePassword = "*****";

// A copy of the profile fit for messages: the local mirror-storage password,
// when the profile data, those settings and the password are present, is
// replaced by "*****"; nothing else changes.
AccountProfileInfo MaskAccountProfile(const AccountProfileInfo& profile);
