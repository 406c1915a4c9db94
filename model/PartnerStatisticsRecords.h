#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/Fraction.h"
#include "model/Editions.h"
#include "model/PartnerInfo.h"

// A key of the per-edition device counts: edition first, then extra storage.
struct SkuKey {
    StockKeepingUnit::Enum Sku = StockKeepingUnit::Undefined;
    int64_t AdjustedExtraStorage = 0;

    friend bool operator==(const SkuKey&, const SkuKey&) = default;
    friend bool operator<(const SkuKey& a, const SkuKey& b) {
        if (a.Sku != b.Sku) {
            return static_cast<int32_t>(a.Sku) < static_cast<int32_t>(b.Sku);
        }
        return a.AdjustedExtraStorage < b.AdjustedExtraStorage;
    }
};

// Device counts of one partner or one device.
struct DeviceDetalizationInfo {
    std::string DeviceName;
    int32_t DevicesCount = 0;
    int32_t ServersCount = 0;
    int32_t WorkstationsCount = 0;
    // Bytes.
    Fraction UsedStorage{0, 1};
    Fraction SelectedSize{0, 1};
    std::map<SkuKey, int32_t> SkuDevicesCount;

    friend bool operator==(const DeviceDetalizationInfo&, const DeviceDetalizationInfo&) = default;
};

// A partner with its device totals and a breakdown by device.
struct DetailedPartnerInfo {
    ::PartnerInfo PartnerInfo;
    DeviceDetalizationInfo TotalPartnerInfo;
    std::vector<DeviceDetalizationInfo> DeviceDetalization;

    friend bool operator==(const DetailedPartnerInfo&, const DetailedPartnerInfo&) = default;
};

// One day's totals of a partner tree.
struct IndicativeInfo {
    int64_t Day = 0;
    // Bytes.
    Fraction TotalSelectedSize{0, 1};
    Fraction TotalUsedStorage{0, 1};
    int32_t TotalNumberOfServersInProduction = 0;
    int32_t TotalNumberOfResellersInProduction = 0;
    int32_t TotalNumberOfEndCustomersInProduction = 0;

    friend bool operator==(const IndicativeInfo&, const IndicativeInfo&) = default;
};
