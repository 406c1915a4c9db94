#pragma once

#include <cstdint>

#include "model/AccountProfileData.h"
#include "model/RecordBasics.h"

// A named set of backup settings that a partner assigns to accounts.
struct AccountProfileInfo {
    OptionalValue<int32_t> Id;
    OptionalValue<int32_t> PartnerId;
    NameText Name;
    OptionalValue<AccountProfileData> ProfileData;
    OptionalValue<int32_t> Version;

    // Copies Id, PartnerId, Name, ProfileData (whole) and Version where the
    // source specifies them.
    void ApplySpecified(const AccountProfileInfo& source);

    friend bool operator==(const AccountProfileInfo&, const AccountProfileInfo&) = default;
};
