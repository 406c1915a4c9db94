#pragma once

#include <json/value.h>

#include "model/ManagementSessionRecords.h"
#include "model/json/EnumNameMap.h"

// 0 "Undefined", 1 "Ascii", 2 "Csv", 3 "Html", 4 "OfficeOpenXml", 5 "Pdf", 6 "Xml", 7 "Count".
const EnumNameMap& AccountStatisticsReportFormatNames();
// 0 "Undefined", 1 "SingleReportPerPartner", 2 "AllReportsTogether", 3 "Count".
const EnumNameMap& AccountStatisticsReportGranularityNames();
// 0 "Undefined", 1 "HumanReadable", 2 "InBytes", 3 "InGigabytes", 4 "Count".
const EnumNameMap& AccountStatisticsReportSizeFormatNames();

// {"Format": name, "Content": Base64 of the document}, read only.
namespace AccountStatisticsReportInfoJson {
void Read(const Json::Value& json, AccountStatisticsReportInfo& info);
}  // namespace AccountStatisticsReportInfoJson

// [partner, report]: exactly two elements.
namespace PartnerAccountStatisticsReportPairJson {
void Read(const Json::Value& json, PartnerAccountStatisticsReportPair& pair);
}  // namespace PartnerAccountStatisticsReportPairJson
