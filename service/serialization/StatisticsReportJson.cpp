/*
 * Reads the account statistics reports the service returns, each paired with the partner it
 * belongs to. It also defines the name tables for report format, granularity and size format as
 * function-local statics shared by all callers. The pair reader checks the array shape, then hands
 * element 0 to PartnerInfoJson and element 1 to AccountStatisticsReportInfoJson.
 */
#include "service/serialization/StatisticsReportJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/PartnerJson.h"

using namespace JsonSerialization;

const EnumNameMap& AccountStatisticsReportFormatNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "Ascii"},
                                       {2, "Csv"},
                                       {3, "Html"},
                                       {4, "OfficeOpenXml"},
                                       {5, "Pdf"},
                                       {6, "Xml"},
                                       {7, "Count"}});
    return names;
}

const EnumNameMap& AccountStatisticsReportGranularityNames() {
    static const EnumNameMap names(
        0, {{0, "Undefined"}, {1, "SingleReportPerPartner"}, {2, "AllReportsTogether"}, {3, "Count"}});
    return names;
}

const EnumNameMap& AccountStatisticsReportSizeFormatNames() {
    static const EnumNameMap names(
        0, {{0, "Undefined"}, {1, "HumanReadable"}, {2, "InBytes"}, {3, "InGigabytes"}, {4, "Count"}});
    return names;
}

namespace AccountStatisticsReportInfoJson {

void Read(const Json::Value& json, AccountStatisticsReportInfo& info) {
    // Format is read by name, so "Pdf" yields 5; Content is decoded from Base64 into the report's
    // bytes.
    ReadEnumMember(json, "Format", AccountStatisticsReportFormatNames(), info.Format);
    ReadBase64StringMember(json, "Content", info.Content);
}

}  // namespace AccountStatisticsReportInfoJson

namespace PartnerAccountStatisticsReportPairJson {

void Read(const Json::Value& json, PartnerAccountStatisticsReportPair& pair) {
    // The shape is checked before either element is indexed.
    RequireArraySize(json, 2);
    PartnerInfoJson::Read(json[0], pair.Partner);
    AccountStatisticsReportInfoJson::Read(json[1], pair.Report);
}

}  // namespace PartnerAccountStatisticsReportPairJson
