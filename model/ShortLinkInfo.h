#pragma once

#include <cstdint>
#include <string>

#include "model/RecordBasics.h"

// A short word (verb) under which a client download is offered.
struct ShortLinkInfo {
    // How long a handed-out word stays reserved.
    static constexpr int64_t kReservationSeconds = 15 * 60;

    OptionalValue<int32_t> Id;
    // The word.
    OptionalValue<std::string> Value;
    OptionalValue<int32_t> AccountId;
    OptionalValue<std::string> OsName;
    OptionalValue<std::string> OsType;
    // When the word was handed out.
    OptionalValue<UnixTime> Timestamp;
    OptionalValue<int32_t> Pin;
    OptionalValue<bool> Banned;

    // True when Timestamp (its value, specified or not) lies more than 15
    // minutes before `time`.
    bool IsExpiredAt(UnixTime time) const;

    friend bool operator==(const ShortLinkInfo&, const ShortLinkInfo&) = default;
};

// A partner's answer to the end-user agreement.
struct EulaInfo {
    int32_t PartnerId = -1;
    OptionalValue<int32_t> UserId;
    std::string RepresentativeName;
    std::string RepresentativeRole;
    OptionalValue<UnixTime> AcceptanceTimestamp;
    OptionalValue<UnixTime> PostponementTimestamp;
    OptionalValue<UnixTime> DeclinementTimestamp;

    friend bool operator==(const EulaInfo&, const EulaInfo&) = default;
};
