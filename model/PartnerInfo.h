#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "model/PartnerEnumerations.h"
#include "model/ProductFeatures.h"
#include "model/RecordBasics.h"

using PropertyMap = std::map<std::string, std::string>;

// Merges the source map into the target: an absent source changes nothing, an
// absent target takes a copy, otherwise source entries are inserted or replace
// the target's values and target-only entries stay.
void ApplySpecifiedPropertyMap(const OptionalValue<PropertyMap>& source,
                               OptionalValue<PropertyMap>& target);

struct PostAddressInfo {
    OptionalValue<std::string> Country;
    OptionalValue<std::string> State;
    OptionalValue<std::string> District;
    OptionalValue<std::string> City;
    OptionalValue<std::string> ZipCode;
    OptionalValue<std::string> Address;

    friend bool operator==(const PostAddressInfo&, const PostAddressInfo&) = default;
};

struct PartnerCompanyInfo {
    PostAddressInfo PostAddress;
    OptionalValue<std::string> PhoneNumber;
    OptionalValue<std::string> FaxNumber;
    OptionalValue<std::string> WebsiteAddress;
    OptionalValue<std::string> LegalCompanyName;
    OptionalValue<std::string> ChamberOfCommerceNumber;
    OptionalValue<std::string> VatNumber;
    OptionalValue<std::string> BankAccountNumber;
    OptionalValue<int32_t> BillingContactPersonId;

    void ApplySpecified(const PartnerCompanyInfo& source);

    friend bool operator==(const PartnerCompanyInfo&, const PartnerCompanyInfo&) = default;
};

// A partner's region and responsible user.
struct AdvancedPartnerPropertiesInfo {
    OptionalValue<int32_t> RegionId;
    OptionalValue<int32_t> ResponsibleUserId;

    friend bool operator==(const AdvancedPartnerPropertiesInfo&,
                           const AdvancedPartnerPropertiesInfo&) = default;
};

// Identifiers and properties of outside systems.
struct ExternalPartnerPropertiesInfo {
    OptionalValue<int32_t> GreatPlainsId;
    OptionalValue<std::string> AdvCode;
    OptionalValue<std::string> LocCode;
    OptionalValue<int32_t> ChannelPartnerId;
    OptionalValue<std::string> SearchTerm;
    // Property name to value.
    OptionalValue<PropertyMap> Properties;

    void ApplySpecified(const ExternalPartnerPropertiesInfo& source);

    // Members agree when both are absent or both specified with equal values.
    friend bool operator==(const ExternalPartnerPropertiesInfo&,
                           const ExternalPartnerPropertiesInfo&) = default;
};

// One partner of the partner tree.
struct PartnerInfo {
    OptionalValue<int32_t> Id;
    OptionalValue<int32_t> ParentId;
    NameText Name;
    OptionalValue<PartnerLevel::Enum> Level;
    OptionalValue<PartnerPrivilege::Enum> Privilege;
    OptionalValue<PartnerServiceTypeSet> ChildServiceTypes;
    OptionalValue<PartnerServiceType::Enum> ServiceType;
    OptionalValue<PartnerState::Enum> State;
    OptionalValue<PartnerWeight::Enum> Weight;
    OptionalValue<int32_t> Discount;
    OptionalValue<int32_t> LocationId;
    OptionalValue<PartnerFlagSet> Flags;
    // A version text.
    OptionalValue<std::string> UpdatePackagesMaxAllowedVersion;
    OptionalValue<std::string> ExternalCode;
    PartnerCompanyInfo Company;
    // Seconds since 1970-01-01 UTC.
    OptionalValue<int64_t> TrialRegistrationTime;
    OptionalValue<int64_t> TrialExpirationTime;
    OptionalValue<int64_t> MinimalBillAmount;
    OptionalValue<int32_t> PaymentDays;
    OptionalValue<std::string> MailFrom;
    OptionalValue<PartnerPrivateFlagSet> PrivateFlags;
    OptionalValue<AdvancedPartnerPropertiesInfo> AdvancedPartnerProperties;
    ExternalPartnerPropertiesInfo ExternalPartnerProperties;
    // Restricted values of product features.
    OptionalValue<FeatureMap> FeaturesRestrictions;
    OptionalValue<PartnerMailingOption::Enum> MailingOption;
    OptionalValue<PartnerRegistrationOrigin::Enum> RegistrationOrigin;
    OptionalValue<UnixTime> CreationTime;
    OptionalValue<std::string> Uid;
    // The takeover token, a GUID text.
    OptionalValue<std::string> TakeoverGuid;

    // Copies the members the source specifies. Privilege, Weight,
    // MinimalBillAmount and PaymentDays are never changed here.
    void ApplySpecified(const PartnerInfo& source);
    // Copies every member the source specifies, Privilege, Weight,
    // MinimalBillAmount and PaymentDays included (a partner change).
    void Merge(const PartnerInfo& source);

    friend bool operator==(const PartnerInfo&, const PartnerInfo&) = default;
};

// Text form for logs and diagnostics; the takeover token shows as "***".
std::ostream& operator<<(std::ostream& stream, const PartnerInfo& partner);
