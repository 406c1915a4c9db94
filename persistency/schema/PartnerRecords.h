#pragma once

#include <cstdint>
#include <string>

#include "core/logging/OptionalValue.h"
#include "model/PartnerInfo.h"
#include "model/ProductFeatures.h"

// One version of a partner as the partner persistency reads and writes it:
// the partner and its version bookkeeping (second counts).
struct PartnerVersionRecord {
    PartnerInfo Partner;
    int64_t ActiveSince = 0;
    int64_t ActiveUntil = 0;
    int64_t RemovalTime = 0;

    friend bool operator==(const PartnerVersionRecord&, const PartnerVersionRecord&) = default;
};

// A partner version that also carries its automatic-deployment state.
struct PartnerVersionRecordWithAutoDeployState : PartnerVersionRecord {
    OptionalValue<int32_t> AutoDeployState;

    friend bool operator==(const PartnerVersionRecordWithAutoDeployState&,
                           const PartnerVersionRecordWithAutoDeployState&) = default;
};

// A complete stored partner version row, as the partner migration writes
// it; members in the order of the row's columns.
struct PartnerRow {
    int32_t Id = 0;
    int64_t CreationTime = 0;
    int64_t ActiveSince = 0;
    int64_t ActiveUntil = 0;
    int64_t RemovalTime = 0;
    int32_t PartnerId = 0;
    OptionalValue<int32_t> ParentId;
    std::string Name;
    int32_t Level = 0;
    uint32_t ChildServiceTypes = 0;
    int32_t ServiceTypes = 0;
    int32_t State = 0;
    int32_t LocationId = 0;
    OptionalValue<std::string> ExternalCode;
    OptionalValue<uint32_t> Flags;
    OptionalValue<uint32_t> PrivateFlags;
    OptionalValue<int64_t> TrialRegistrationTime;
    OptionalValue<int64_t> TrialExpirationTime;
    OptionalValue<int32_t> RegionId;
    OptionalValue<int32_t> ResponsibleUserId;
    OptionalValue<std::string> MailFrom;
    OptionalValue<int32_t> MailingOption;
    int32_t Origin = 0;
    std::string Token;
    OptionalValue<std::string> TakeoverToken;
    OptionalValue<std::string> MaxAllowedUpdateVersion;
    OptionalValue<PartnerCompanyInfo> Company;
    OptionalValue<ExternalPartnerPropertiesInfo> ExternalProperties;
    OptionalValue<FeatureMap> FeaturesRestrictions;

    friend bool operator==(const PartnerRow&, const PartnerRow&) = default;
};
