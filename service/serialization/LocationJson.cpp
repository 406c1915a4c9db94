/*
 * Converts custom columns, locations and regions between model records and JSON objects. Each
 * Write uses the same keys in the same order as its Read. Column value types reuse the statistics
 * field-type names, and location flags use the one-flag table defined here.
 */
#include "service/serialization/LocationJson.h"

#include "model/json/JsonEnums.h"
#include "model/json/JsonMembers.h"
#include "service/serialization/OptionalFormMembers.h"
#include "service/serialization/StatisticsJson.h"

using namespace JsonSerialization;

// There is only one flag; "Undefined" takes -1, outside the flag values.
const EnumNameMap& LocationFlagNames() {
    static const EnumNameMap names(-1, {{-1, "Undefined"}, {0, "StrictLocationPolicy"}, {1, "Count"}});
    return names;
}

namespace CustomColumnInfoJson {

void Read(const Json::Value& json, CustomColumnInfo& column) {
    ReadOptionalMember(json, "Id", column.Id);
    ReadOptionalMember(json, "PartnerId", column.PartnerId);
    ReadOptionalEnumMember(json, "ValueType", StatisticsFieldTypeNames(), column.ValueType);
    // Name is the only member read with the plain helper; the other members of a column are
    // optional.
    ReadMember(json, "Name", column.Name);
}

void Write(const CustomColumnInfo& column, Json::Value& json) {
    WriteOptionalMember(column.Id, "Id", json);
    WriteOptionalMember(column.PartnerId, "PartnerId", json);
    WriteOptionalEnumMember(column.ValueType, "ValueType", StatisticsFieldTypeNames(), json);
    WriteMember(column.Name, "Name", json);
}

}  // namespace CustomColumnInfoJson

namespace LocationInfoJson {

void Read(const Json::Value& json, LocationInfo& location) {
    ReadOptionalMember(json, "Id", location.Id);
    ReadMember(json, "Name", location.Name);
    ReadOptionalFlagsMember(json, "Flags", LocationFlagNames(), location.Flags);
}

void Write(const LocationInfo& location, Json::Value& json) {
    WriteOptionalMember(location.Id, "Id", json);
    WriteMember(location.Name, "Name", json);
    // The optional is unwrapped by hand and written only when set, so an unset value adds no
    // "Flags" key.
    if (location.Flags.IsPresent()) WriteFlagsMember(location.Flags.Value(), "Flags", LocationFlagNames(), json);
}

}  // namespace LocationInfoJson

namespace RegionInfoJson {

void Read(const Json::Value& json, RegionInfo& region) {
    ReadOptionalMember(json, "Id", region.Id);
    ReadOptionalMember(json, "Name", region.Name);
}

// Both members use the optional writers, which mirror Read.
void Write(const RegionInfo& region, Json::Value& json) {
    WriteOptionalMember(region.Id, "Id", json);
    WriteOptionalMember(region.Name, "Name", json);
}

}  // namespace RegionInfoJson
