#pragma once

#include <json/value.h>

#include "model/CustomColumnInfo.h"
#include "model/EnvironmentRecords.h"
#include "model/ProductInfo.h"
#include "persistency/schema/EnumNameMap.h"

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
