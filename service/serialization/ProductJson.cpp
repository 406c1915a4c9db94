/*
 * Converts product definitions to and from JSON and reads the descriptors of the features a
 * product can carry. Feature ids travel by name through ProductFeatureNames, while feature group,
 * type and units use the three tables here, each a function-local static shared by all callers.
 * ProductInfoJson hands its "Features" key to FeatureMapJson. Its readers clear the target before
 * FeatureMapFromJson fills it, and its writers reset the member before FeatureMapToJson.
 */
#include "service/serialization/ProductJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "persistency/schema/PartnerJsonColumns.h"

using namespace JsonSerialization;

const EnumNameMap& FeatureGroupNames() {
    // Here 0 is "None", so "Undefined" sits at -1, matching the first argument.
    static const EnumNameMap names(-1, {{-1, "Undefined"},
                                        {0, "None"},
                                        {1, "BackupPlugins"},
                                        {2, "ClientPlatform"},
                                        {3, "LimitedToOs"},
                                        {4, "LimitedToWindowsOs"},
                                        {5, "Gui"},
                                        {6, "HistoryLimits"},
                                        {7, "HistoryLimitsPerPlugin"},
                                        {8, "Performance"},
                                        {9, "Security"},
                                        {10, "Selection"},
                                        {11, "VMware"},
                                        {12, "Count"}});
    return names;
}

const EnumNameMap& FeatureTypeNames() {
    static const EnumNameMap names(0, {{0, "Undefined"}, {1, "Number"}, {2, "Boolean"}, {3, "String"}, {4, "Count"}});
    return names;
}

const EnumNameMap& FeatureUnitsNames() {
    static const EnumNameMap names(
        0, {{0, "Undefined"}, {1, "Characters"}, {2, "Gigabytes"}, {3, "KilobitsPerSecond"}, {4, "Days"}, {5, "Count"}});
    return names;
}

// The number comes from ProductFeatureNames and is cast straight to ProductFeature::Enum, so that
// table's numbers must match the enum's.
ProductFeature::Enum FeatureIdFromJson(const Json::Value& json) {
    return static_cast<ProductFeature::Enum>(ReadEnum(json, ProductFeatureNames()));
}

void FeatureIdToJson(ProductFeature::Enum feature, Json::Value& json) {
    WriteEnum(static_cast<int32_t>(feature), ProductFeatureNames(), json);
}

namespace FeatureMapJson {

// A present key replaces the map: a reused record must not keep features
// the JSON does not hold.
void ReadMember(const Json::Value& json, const std::string& key, FeatureMap& features) {
    ReadMemberWith(json, key, [&](const Json::Value& member) {
        features.clear();
        FeatureMapFromJson(member, features);
    });
}

void WriteMember(const FeatureMap& features, const std::string& key, Json::Value& json) {
    Json::Value& member = json[key];
    // The member is reset to null before FeatureMapToJson fills it, so nothing left under key from
    // an earlier write mixes into the new map.
    member = Json::Value();
    FeatureMapToJson(features, member);
}

void ReadOptionalMember(const Json::Value& json, const std::string& key, OptionalValue<FeatureMap>& features) {
    ReadOptionalMemberWith(json, key, features,
                           [](const Json::Value& member, FeatureMap& map) {
                               // Same clearing as ReadMember, applied to the map that
                               // ReadOptionalMemberWith passes to the lambda.
                               map.clear();
                               FeatureMapFromJson(member, map);
                           });
}

void WriteOptionalMember(const OptionalValue<FeatureMap>& features, const std::string& key, Json::Value& json) {
    // An absent map writes nothing at all: the key is left out, not set to null.
    if (features.IsPresent()) WriteMember(features.Value(), key, json);
}

}  // namespace FeatureMapJson

namespace FeatureInfoJson {

void Read(const Json::Value& json, FeatureInfo& info) {
    ReadMember(json, "Name", info.Name);
    // Type, Units and Group are read by name through their tables, so "Gigabytes" as Units yields
    // 2; DefaultValue is a plain member.
    ReadEnumMember(json, "Type", FeatureTypeNames(), info.Type);
    ReadEnumMember(json, "Units", FeatureUnitsNames(), info.Units);
    ReadEnumMember(json, "Group", FeatureGroupNames(), info.Group);
    ReadMember(json, "DefaultValue", info.DefaultValue);
}

}  // namespace FeatureInfoJson

namespace ProductInfoJson {

void Read(const Json::Value& json, ProductInfo& info) {
    ReadOptionalMember(json, "Id", info.Id);
    JsonSerialization::ReadMember(json, "Name", info.Name);
    JsonSerialization::ReadMember(json, "PartnerId", info.PartnerId);
    FeatureMapJson::ReadMember(json, "Features", info.Features);
}

void Write(const ProductInfo& info, Json::Value& json) {
    // An absent Id leaves "Id" out. The other three keys are always written, Features even when
    // the map is empty.
    WriteOptionalMember(info.Id, "Id", json);
    JsonSerialization::WriteMember(info.Name, "Name", json);
    JsonSerialization::WriteMember(info.PartnerId, "PartnerId", json);
    FeatureMapJson::WriteMember(info.Features, "Features", json);
}

}  // namespace ProductInfoJson
