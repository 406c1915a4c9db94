/*
 * Converts archive, partner URL and end-customer price records to and from JSON, carrying each
 * enum by its name through the lookup tables defined here. Each table is a function-local static,
 * built on its first call and then returned by reference to every caller. Read and Write of a
 * record use the same keys and the same table, so a record written here reads back the same. The
 * partner URL record has only a reader.
 */
#include "service/serialization/PartnerSettingsJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"

using namespace JsonSerialization;

const EnumNameMap& ArchiveTypeNames() {
    static const EnumNameMap names(0, {{0, "Undefined"}, {1, "Zip"}, {2, "Count"}});
    return names;
}

const EnumNameMap& PartnerUrlTypeNames() {
    static const EnumNameMap names(0, {{0, "Undefined"},
                                       {1, "Logo"},
                                       {2, "PresentationDownload"},
                                       {3, "DedicatedQuoteModel"},
                                       {4, "SharedQuoteModel"},
                                       {5, "Count"}});
    return names;
}

const EnumNameMap& EndCustomerSizeNames() {
    static const EnumNameMap names(
        0, {{0, "Undefined"}, {1, "Small"}, {2, "Regular"}, {3, "Medium"}, {4, "Large"}, {5, "Count"}});
    return names;
}

const EnumNameMap& AutoDeploymentPartnerStateNames() {
    // Here 0 is "Disable", so "Undefined" sits at -1. As in every table in this file, the first
    // argument equals the number of the "Undefined" entry.
    static const EnumNameMap names(-1, {{-1, "Undefined"}, {0, "Disable"}, {1, "Enable"}, {2, "Unspecified"}, {3, "Count"}});
    return names;
}

namespace ArchiveInfoJson {

void Read(const Json::Value& json, ArchiveInfo& info) {
    ReadEnumMember(json, "Type", ArchiveTypeNames(), info.Type);
    ReadBase64StringMember(json, "Content", info.Content);
}

void Write(const ArchiveInfo& info, Json::Value& json) {
    WriteEnumMember(info.Type, "Type", ArchiveTypeNames(), json);
    WriteBase64StringMember(info.Content, "Content", json);
}

}  // namespace ArchiveInfoJson

namespace PartnerUrlInfoJson {

void Read(const Json::Value& json, PartnerUrlInfo& info) {
    // The URL type is read by name through PartnerUrlTypeNames, so "Logo" yields 1.
    ReadEnumMember(json, "UrlType", PartnerUrlTypeNames(), info.UrlType);
    ReadMember(json, "Url", info.Url);
}

}  // namespace PartnerUrlInfoJson

namespace EndCustomerPriceInfoJson {

void Read(const Json::Value& json, EndCustomerPriceInfo& info) {
    ReadEnumMember(json, "CustomerSize", EndCustomerSizeNames(), info.CustomerSize);
    ReadMember(json, "LowThresholdInGb", info.LowThresholdInGb);
    ReadMember(json, "HighThresholdInGb", info.HighThresholdInGb);
    ReadMember(json, "PricePerGb", info.PricePerGb);
}

void Write(const EndCustomerPriceInfo& info, Json::Value& json) {
    WriteEnumMember(info.CustomerSize, "CustomerSize", EndCustomerSizeNames(), json);
    WriteMember(info.LowThresholdInGb, "LowThresholdInGb", json);
    WriteMember(info.HighThresholdInGb, "HighThresholdInGb", json);
    WriteMember(info.PricePerGb, "PricePerGb", json);
}

}  // namespace EndCustomerPriceInfoJson
