#pragma once

#include <cstdint>
#include <string>

#include "model/EnumBitSet.h"

// The partner's place in the partner tree.
namespace PartnerLevel {
enum Enum : int32_t {
    Undefined = 0,
    Root = 1,
    SubRoot = 2,
    Distributor = 3,
    SubDistributor = 4,
    Reseller = 5,
    EndCustomer = 6,
    Site = 7,
    Count = 8,
};
}  // namespace PartnerLevel

// The partner's commercial state.
namespace PartnerState {
enum Enum : int32_t {
    Undefined = 0,
    Registered = 1,
    InProduction = 2,
    Rejected = 3,
    InTrial = 4,
    NotActive = 5,
    WaitingForProduction = 6,
    Expired = 7,
    Count = 8,
};
}  // namespace PartnerState

namespace PartnerRegistrationOrigin {
enum Enum : int32_t { Undefined = 0, Domestic = 1, ExternalWeb = 2, IntegrationApi = 3, Count = 4 };
}  // namespace PartnerRegistrationOrigin

namespace PartnerPrivilege {
enum Enum : int32_t { Undefined = 0, Regular = 1, Education = 2, Charity = 3, Count = 4 };
}  // namespace PartnerPrivilege

namespace PartnerServiceType {
enum Enum : int32_t {
    Undefined = 0,
    AllInclusive = 1,
    UNSUPPORTED_FullService = 2,
    SoftwareOnly = 3,
    Count = 4,
};
}  // namespace PartnerServiceType

namespace PartnerWeight {
enum Enum : int32_t {
    Undefined = 0,
    Dynamic = 1,
    Registered = 2,
    Bronze = 3,
    Silver = 4,
    Gold = 5,
    Count = 6,
};
}  // namespace PartnerWeight

namespace PartnerFlag {
enum Enum : int32_t {
    Undefined = 0,
    HasCustomBranding = 1,
    HasCustomUpdatePackages = 2,
    UnsubscribedFromTrialNotifications = 3,
    CanInvoiceOthers = 4,
    Count = 5,
};
}  // namespace PartnerFlag

namespace PartnerPrivateFlag {
enum Enum : int32_t {
    Undefined = 0,
    SimsPluginEnabled = 1,
    ProductManagementDisabled = 2,
    ExpireAfterTrial = 3,
    TeamViewerCompany = 4,
    Count = 5,
};
}  // namespace PartnerPrivateFlag

namespace PartnerMailingOption {
enum Enum : int32_t { Undefined = 0, IncludeAll = 1, IncludeOnlyRoot = 2, ExcludeAll = 3, Count = 4 };
}  // namespace PartnerMailingOption

// The action of a partner state transition.
namespace PartnerAction {
enum Enum : int32_t {
    Undefined = 0,
    Reject = 1,
    ApproveForTrial = 2,
    ApproveForProduction = 3,
    ApplyForProduction = 4,
    Deactivate = 5,
    Expire = 6,
    Count = 7,
};
}  // namespace PartnerAction

namespace PartnerUrlType {
enum Enum : int32_t {
    Undefined = 0,
    Logo = 1,
    PresentationDownload = 2,
    DedicatedQuoteModel = 3,
    SharedQuoteModel = 4,
    Count = 5,
};
}  // namespace PartnerUrlType

// A partner field selected in a partner listing; it has no undefined value.
namespace PartnerFieldType {
enum Enum : int32_t {
    Name = 0,
    Level = 1,
    Privilege = 2,
    ChildServiceTypes = 3,
    ServiceType = 4,
    State = 5,
    Weight = 6,
    Discount = 7,
    LocationId = 8,
    Flags = 9,
    Company = 10,
    TrialRegistrationTime = 11,
    TrialExpirationTime = 12,
    MinimalBillAmount = 13,
    PaymentDays = 14,
    PrivateFlags = 15,
    AdvancedPartnerProperties = 16,
    ExternalPartnerProperties = 17,
    Memo = 18,
    MailingOption = 19,
    CreationTime = 20,
    Uid = 21,
    Count = 22,
};
}  // namespace PartnerFieldType

using PartnerServiceTypeSet = EnumBitSet<PartnerServiceType::Enum, PartnerServiceType::Count>;
using PartnerFlagSet = EnumBitSet<PartnerFlag::Enum, PartnerFlag::Count>;
using PartnerPrivateFlagSet = EnumBitSet<PartnerPrivateFlag::Enum, PartnerPrivateFlag::Count>;
using PartnerFieldSet = EnumBitSet<PartnerFieldType::Enum, PartnerFieldType::Count>;

// Conversions never throw: 0 and "Undefined" convert silently; any other value
// or text outside the table (other letter case and the empty text included)
// reports to the assertion hook and yields "Undefined" or 0.
std::string PartnerLevelToString(PartnerLevel::Enum level);
PartnerLevel::Enum PartnerLevelFromString(const std::string& text);
std::string PartnerStateToString(PartnerState::Enum state);
PartnerState::Enum PartnerStateFromString(const std::string& text);
std::string PartnerOriginToString(PartnerRegistrationOrigin::Enum origin);
PartnerRegistrationOrigin::Enum PartnerOriginFromString(const std::string& text);

// The field's name; "Undefined" after an assertion outside 0 to 21.
std::string PartnerFieldTypeToString(PartnerFieldType::Enum field);
