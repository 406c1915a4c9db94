#pragma once

#include <json/value.h>

#include "model/CustomColumnInfo.h"
#include "model/EnvironmentRecords.h"
#include "model/ProductInfo.h"
#include "model/json/EnumNameMap.h"

// -1 "Undefined", 0 "StrictLocationPolicy", 1 "Count".
const EnumNameMap& LocationFlagNames();

// The name of a custom column or a location is always written (null when
// unset) and set only from a non-empty text; a region's name is a plain
// optional text, the empty text included.
namespace CustomColumnInfoJson {
void Read(const Json::Value& json, CustomColumnInfo& column);
void Write(const CustomColumnInfo& column, Json::Value& json);
}  // namespace CustomColumnInfoJson

namespace LocationInfoJson {
void Read(const Json::Value& json, LocationInfo& location);
void Write(const LocationInfo& location, Json::Value& json);
}  // namespace LocationInfoJson

namespace RegionInfoJson {
void Read(const Json::Value& json, RegionInfo& region);
void Write(const RegionInfo& region, Json::Value& json);
}  // namespace RegionInfoJson

// The same forms under the names of the JSON session's member helpers.
namespace JsonSerialization {
inline void ReadCustomColumnInfo(const Json::Value& json, CustomColumnInfo& column) {
    CustomColumnInfoJson::Read(json, column);
}
inline void WriteCustomColumnInfo(const CustomColumnInfo& column, Json::Value& json) {
    CustomColumnInfoJson::Write(column, json);
}
inline void ReadLocationInfo(const Json::Value& json, LocationInfo& location) {
    LocationInfoJson::Read(json, location);
}
inline void WriteLocationInfo(const LocationInfo& location, Json::Value& json) {
    LocationInfoJson::Write(location, json);
}
inline void ReadRegionInfo(const Json::Value& json, RegionInfo& region) { RegionInfoJson::Read(json, region); }
inline void WriteRegionInfo(const RegionInfo& region, Json::Value& json) { RegionInfoJson::Write(region, json); }
}  // namespace JsonSerialization
