#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/DataSource.h"
#include "model/StatisticsEnumerations.h"

// One statistics column offered to a partner.
struct ColumnInfo {
    std::string ShortName;
    std::string Name;
    StatisticsFieldType::Enum ValueType = StatisticsFieldType::Undefined;
    // The management service's column type, carried as a number.
    int32_t Type = 0;
    DataSource::Enum ColumnPlugin = DataSource::Undefined;
    bool IsCustomColumn = false;

    friend bool operator==(const ColumnInfo&, const ColumnInfo&) = default;
};

namespace EndCustomerSize {
enum Enum : int32_t { Undefined = 0, Small = 1, Regular = 2, Medium = 3, Large = 4 };
}  // namespace EndCustomerSize

struct EndCustomerPriceInfo {
    EndCustomerSize::Enum CustomerSize = EndCustomerSize::Undefined;
    int64_t LowThresholdInGb = 0;
    int64_t HighThresholdInGb = 0;
    double PricePerGb = 0;

    friend bool operator==(const EndCustomerPriceInfo&, const EndCustomerPriceInfo&) = default;
};

struct RemoteInstallationLocationInfo {
    int32_t Id = 0;
    int32_t MasterDeviceId = 0;
    int32_t PuppetDeviceId = 0;
    std::string PuppetLocation;
    // Seconds since 1970-01-01 UTC.
    int64_t LastScanTimestamp = 0;

    friend bool operator==(const RemoteInstallationLocationInfo&,
                           const RemoteInstallationLocationInfo&) = default;
};

// The requested report values of one partner, in the order asked for.
struct PartnerStatistics {
    int32_t PartnerId = 0;
    std::vector<std::string> Values;

    friend bool operator==(const PartnerStatistics&, const PartnerStatistics&) = default;
};

// The binding of a label to an account.
struct AccountLabelToAccountInfo {
    AccountLabelToAccountInfo() = default;
    AccountLabelToAccountInfo(int32_t labelId, int32_t accountId)
        : LabelId(labelId), AccountId(accountId) {}

    int32_t Id = 0;
    int32_t LabelId = 0;
    int32_t AccountId = 0;

    friend bool operator==(const AccountLabelToAccountInfo&,
                           const AccountLabelToAccountInfo&) = default;
};
