#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/Enumerations.h"
#include "model/PartnerInfo.h"
#include "model/RecordBasics.h"
#include "model/ResultRecords.h"
#include "model/UserInfo.h"

// What a storage node reports about its software.
struct StorageNodeEnvironmentInfo {
    int32_t StorageNodeId = 0;
    std::string StorageNodeVersion;
    StorageNodeIntention::Enum Intention = StorageNodeIntention::Undefined;
    OptionalValue<UnixTime> Timestamp;

    friend bool operator==(const StorageNodeEnvironmentInfo&,
                           const StorageNodeEnvironmentInfo&) = default;
};

// Where an account's data lies.
struct AccountStorageInfo {
    OptionalValue<int32_t> CabinetAccountNodeId;
    OptionalValue<int32_t> HomeAccountNodeId;
    OptionalValue<int32_t> CabinetStorageNodeId;
    OptionalValue<int32_t> HomeStorageNodeId;

    friend bool operator==(const AccountStorageInfo&, const AccountStorageInfo&) = default;
};

// A permission of the logged-in user: a target entity and a mask of access
// rights (1 read, 2 create, 4 write, 8 delete).
struct ActionPermission {
    int32_t Target = 0;
    int32_t Rights = 0;

    friend bool operator==(const ActionPermission&, const ActionPermission&) = default;
};

struct RegionInfo {
    OptionalValue<int32_t> Id;
    OptionalValue<std::string> Name;

    friend bool operator==(const RegionInfo&, const RegionInfo&) = default;
};

namespace BillingType {
enum Enum : int32_t { Undefined = 0, Internal = 1, External = 2, Nominal = 3 };
}  // namespace BillingType

// Positions of the set of features enabled for the logged-in user.
namespace EnabledFeature {
enum Enum : int32_t { Undefined = -1, ViewDelivery = 0, CloudToCloud = 1, Count = 2 };
}  // namespace EnabledFeature

using EnabledFeatureSet = EnumBitSet<EnabledFeature::Enum, EnabledFeature::Count>;

// What a logged-in user may see and do.
struct EffectiveEnvironmentInfo {
    std::vector<ActionPermission> Permissions;
    std::vector<ColumnInfo> Columns;
    std::vector<UserInfo> Users;
    std::vector<RegionInfo> Regions;
    PartnerInfo RootPartnerInfo;
    PartnerInfo RootParentPartnerInfo;
    bool IsDirectDebtorPartner = false;
    BillingType::Enum BillingType = BillingType::Undefined;
    UserInfo CurrentUser;
    EnabledFeatureSet FeaturesEnabled;

    friend bool operator==(const EffectiveEnvironmentInfo&,
                           const EffectiveEnvironmentInfo&) = default;
};
