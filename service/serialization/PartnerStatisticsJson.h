#pragma once

#include <json/value.h>

#include "model/Editions.h"
#include "model/PartnerStatisticsRecords.h"
#include "model/ResultRecords.h"
#include "model/json/EnumNameMap.h"

// The partner statistics report's columns: 0 "Undefined", 1 "SubRootName"
// ... 41 "VelInstallationDate" ... 74, 75 "Count".
const EnumNameMap& PartnerStatisticsFieldNames();
// The editions by their model names: 0 "Undefined", 1 "Quenmoor" ... 6 "Fenmarrow", 7 "Count".
const EnumNameMap& SkuNames();

namespace PartnerStatisticsJson {
void Read(const Json::Value& json, PartnerStatistics& statistics);
}  // namespace PartnerStatisticsJson

namespace IndicativeInfoJson {
void Read(const Json::Value& json, IndicativeInfo& info);
}  // namespace IndicativeInfoJson

namespace SkuKeyJson {
void Read(const Json::Value& json, SkuKey& key);
}  // namespace SkuKeyJson

// "SkuDevicesCount" is [[sku key, count], ...]; the first count of a key wins.
namespace DeviceDetalizationJson {
void Read(const Json::Value& json, DeviceDetalizationInfo& info);
}  // namespace DeviceDetalizationJson

namespace DetailedPartnerInfoJson {
void Read(const Json::Value& json, DetailedPartnerInfo& info);
}  // namespace DetailedPartnerInfoJson
