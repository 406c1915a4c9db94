#pragma once

#include <json/value.h>

#include <string>

#include "core/logging/OptionalValue.h"
#include "model/ProductFeatures.h"
#include "model/ProductInfo.h"
#include "model/json/EnumNameMap.h"
#include "persistency/schema/ProductFeatureNames.h"

// -1 "Undefined", 0 "None", 1 "BackupPlugins" ... 11 "VMware", 12 "Count".
const EnumNameMap& FeatureGroupNames();
// 0 "Undefined", 1 "Number", 2 "Boolean", 3 "String", 4 "Count".
const EnumNameMap& FeatureTypeNames();
// 0 "Undefined", 1 "Characters", 2 "Gigabytes", 3 "KilobitsPerSecond", 4 "Days", 5 "Count".
const EnumNameMap& FeatureUnitsNames();

ProductFeature::Enum FeatureIdFromJson(const Json::Value& json);
void FeatureIdToJson(ProductFeature::Enum feature, Json::Value& json);

// A feature map travels as [[feature name, value text], ...] in ascending
// feature order; the first pair of a feature wins when reading.
namespace FeatureMapJson {
void ReadMember(const Json::Value& json, const std::string& key, FeatureMap& features);
void WriteMember(const FeatureMap& features, const std::string& key, Json::Value& json);
void ReadOptionalMember(const Json::Value& json, const std::string& key, OptionalValue<FeatureMap>& features);
void WriteOptionalMember(const OptionalValue<FeatureMap>& features, const std::string& key, Json::Value& json);
}  // namespace FeatureMapJson

// The service sends descriptors; nothing writes one.
namespace FeatureInfoJson {
void Read(const Json::Value& json, FeatureInfo& info);
}  // namespace FeatureInfoJson

namespace ProductInfoJson {
void Read(const Json::Value& json, ProductInfo& info);
void Write(const ProductInfo& info, Json::Value& json);
}  // namespace ProductInfoJson
