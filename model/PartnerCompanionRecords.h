#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "model/PartnerEnumerations.h"
#include "model/PartnerInfo.h"
#include "model/RecordBasics.h"

// A partner that was removed.
struct RemovedPartnerInfo {
    PartnerInfo Info;
    UnixTime RemovalTimestamp;
    // Whether the removed partner counts as a real partner.
    bool IsReal = false;

    friend bool operator==(const RemovedPartnerInfo&, const RemovedPartnerInfo&) = default;
};

// One change of a partner's state.
struct PartnerStateChangeRecord {
    // Seconds since 1970-01-01 UTC.
    int64_t Timestamp = 0;
    int32_t PartnerId = 0;
    PartnerState::Enum OldState = PartnerState::Undefined;
    PartnerState::Enum NewState = PartnerState::Undefined;
    std::string Reason;

    friend bool operator==(const PartnerStateChangeRecord&,
                           const PartnerStateChangeRecord&) = default;
};

// One transition of the partner state machine: from OldState by Action to NewState.
struct PartnerStateTransitionInfo {
    OptionalValue<PartnerState::Enum> OldState;
    OptionalValue<PartnerAction::Enum> Action;
    OptionalValue<PartnerState::Enum> NewState;

    friend bool operator==(const PartnerStateTransitionInfo&,
                           const PartnerStateTransitionInfo&) = default;
};

// The service's own name for one allowed change of a partner's state.
using ServiceRecordC = PartnerStateTransitionInfo;

// The first and last log-in of any user of a partner.
struct PartnerUsersLoginInfo {
    UnixTime FirstLoginTime;
    UnixTime LastLoginTime;
    // Filled by the producers that list several partners.
    int32_t PartnerId = 0;

    friend bool operator==(const PartnerUsersLoginInfo&, const PartnerUsersLoginInfo&) = default;
};

struct PartnerUrlInfo {
    PartnerUrlType::Enum UrlType = PartnerUrlType::Undefined;
    std::string Url;

    friend bool operator==(const PartnerUrlInfo&, const PartnerUrlInfo&) = default;
};

// A label that accounts can carry.
struct AccountLabelInfo {
    AccountLabelInfo() = default;
    explicit AccountLabelInfo(std::string label) : Label(std::move(label)) {}

    int32_t Id = 0;
    std::string Label;

    friend bool operator==(const AccountLabelInfo&, const AccountLabelInfo&) = default;
};

// An optional time that is specified and holds the epoch.
void MakeSpecifiedEmptyTime(OptionalValue<UnixTime>& time);
