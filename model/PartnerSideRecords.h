#pragma once

#include <cstdint>
#include <vector>

#include "model/PartnerInfo.h"
#include "model/RecordBasics.h"

// A partner's integration state with the outside customer-relationship service.
struct SalesForceIntegrationInfo {
    OptionalValue<int32_t> PartnerId;
    OptionalValue<UnixTime> UpdateTimestamp;
    OptionalValue<int32_t> BackupStatus;
    OptionalValue<int32_t> BackupGBQuantity;
    OptionalValue<int32_t> BackupGBQuantitySelected;
    OptionalValue<int32_t> BackupServerQuantity;
    OptionalValue<int32_t> BackupServerQuantityMaxHistoric;
    OptionalValue<int32_t> BackupWorkstationQuantity;
    OptionalValue<int32_t> BackupWorkstationQuantityMaxHistoric;
    OptionalValue<UnixTime> BackupStartDate;
    OptionalValue<UnixTime> BackupEndDate;
    OptionalValue<UnixTime> BackupSubscriptionStartDate;
    OptionalValue<UnixTime> BackupSubscriptionEndDate;
    OptionalValue<int32_t> Tier;
    OptionalValue<bool> PartnerIsRemoved;

    friend bool operator==(const SalesForceIntegrationInfo&,
                           const SalesForceIntegrationInfo&) = default;
};

// A partner's storage-efficiency limits; a limit of -1 is not set.
struct PartnerOptionInfo {
    int32_t Id = 0;
    int32_t PartnerId = 0;
    int32_t LowStorageEfficiencyLimit = -1;
    int32_t HighStorageEfficiencyLimit = -1;
    int32_t CabinetEfficiencyLimit = -1;
    int32_t CabinetCountLimit = -1;

    friend bool operator==(const PartnerOptionInfo&, const PartnerOptionInfo&) = default;
};

// A registered partner property.
struct PartnerPropertyInfo {
    OptionalValue<int32_t> Id;
    OptionalValue<std::string> Name;
    OptionalValue<std::string> Key;

    friend bool operator==(const PartnerPropertyInfo&, const PartnerPropertyInfo&) = default;
};

// The stored name of a partner's storage-efficiency limits.
using DefragmentationOption = PartnerOptionInfo;

// A partner's region and responsible user, with the partner they belong to.
struct AdvancedPartnerPropertiesInfoWithId {
    OptionalValue<int32_t> PartnerId;
    OptionalValue<int32_t> RegionId;
    OptionalValue<int32_t> ResponsibleUserId;

    friend bool operator==(const AdvancedPartnerPropertiesInfoWithId&,
                           const AdvancedPartnerPropertiesInfoWithId&) = default;
};

struct AutoDeploymentPartnerSettings {
    OptionalValue<int32_t> PartnerId;
    OptionalValue<int32_t> AutoDeploymentState;

    friend bool operator==(const AutoDeploymentPartnerSettings&,
                           const AutoDeploymentPartnerSettings&) = default;
};

// One entry of a partner tree or child-partner listing.
struct PartnerTreeNode {
    PartnerInfo Info;
    uint64_t ActualChildCount = 0;
    std::vector<PartnerTreeNode> Children;

    friend bool operator==(const PartnerTreeNode&, const PartnerTreeNode&) = default;
};

// One registered partner property: its id, display name and key.
struct PartnerPropertyDefinition {
    OptionalValue<int32_t> Id;
    OptionalValue<std::string> Name;
    OptionalValue<std::string> Key;

    friend bool operator==(const PartnerPropertyDefinition&, const PartnerPropertyDefinition&) = default;
};
