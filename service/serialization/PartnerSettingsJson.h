#pragma once

#include <json/value.h>

#include "model/ManagementSessionRecords.h"
#include "model/PartnerCompanionRecords.h"
#include "model/ResultRecords.h"
#include "model/json/EnumNameMap.h"

// 0 "Undefined", 1 "Zip", 2 "Count".
const EnumNameMap& ArchiveTypeNames();
// 0 "Undefined", 1 "Logo" ... 4 "SharedQuoteModel", 5 "Count".
const EnumNameMap& PartnerUrlTypeNames();
// 0 "Undefined", 1 "Small" ... 4 "Large", 5 "Count".
const EnumNameMap& EndCustomerSizeNames();
// -1 "Undefined", 0 "Disable", 1 "Enable", 2 "Unspecified", 3 "Count".
const EnumNameMap& AutoDeploymentPartnerStateNames();

// {"Type": name, "Content": Base64 of the bytes}; a "Content" that is no
// Base64 is refused rather than taken as the bytes.
namespace ArchiveInfoJson {
void Read(const Json::Value& json, ArchiveInfo& info);
void Write(const ArchiveInfo& info, Json::Value& json);
}  // namespace ArchiveInfoJson

namespace PartnerUrlInfoJson {
void Read(const Json::Value& json, PartnerUrlInfo& info);
}  // namespace PartnerUrlInfoJson

// All four keys always written.
namespace EndCustomerPriceInfoJson {
void Read(const Json::Value& json, EndCustomerPriceInfo& info);
void Write(const EndCustomerPriceInfo& info, Json::Value& json);
}  // namespace EndCustomerPriceInfoJson
