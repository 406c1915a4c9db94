#pragma once

#include <cstdint>

#include "model/RecordBasics.h"

// Which items of a partner's data are restrained.
struct PartnerRestrainedInfo {
    OptionalValue<int32_t> PartnerId;
    OptionalValue<bool> PartnerInfo;
    OptionalValue<bool> AccountInfo;

    friend bool operator==(const PartnerRestrainedInfo&, const PartnerRestrainedInfo&) = default;
};

// Which items of a user's data are restrained.
struct UserRestrainedInfo {
    OptionalValue<int32_t> UserId;
    OptionalValue<bool> Name;
    OptionalValue<bool> EmailAddress;
    OptionalValue<bool> FirstName;
    OptionalValue<bool> LastName;
    OptionalValue<bool> Title;
    OptionalValue<bool> PhoneNumber;

    friend bool operator==(const UserRestrainedInfo&, const UserRestrainedInfo&) = default;
};
