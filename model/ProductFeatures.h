#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/logging/Variant.h"
#include "model/ProductFeature.h"
#include "model/StatisticsEnumerations.h"

// The kind of a feature's value.
namespace FeatureType {
enum Enum : int32_t { Undefined = 0, Number = 1, Boolean = 2, String = 3 };
}  // namespace FeatureType

// The unit of a numeric feature value.
namespace FeatureUnits {
enum Enum : int32_t {
    Undefined = 0,
    Characters = 1,
    Gigabytes = 2,
    KilobitsPerSecond = 3,
    Days = 4,
};
}  // namespace FeatureUnits

// The description of one product feature.
struct FeatureInfo {
    FeatureInfo() = default;
    FeatureInfo(std::string name, FeatureType::Enum type, FeatureUnits::Enum units,
                FeatureGroup::Enum group, Variant defaultValue)
        : Name(std::move(name)),
          Type(type),
          Units(units),
          Group(group),
          DefaultValue(std::move(defaultValue)) {}

    std::string Name;
    FeatureType::Enum Type = FeatureType::Undefined;
    FeatureUnits::Enum Units = FeatureUnits::Undefined;
    FeatureGroup::Enum Group = FeatureGroup::None;
    Variant DefaultValue;

    friend bool operator==(const FeatureInfo&, const FeatureInfo&) = default;
};

// What a product (or a partner's restrictions) sets: feature -> value text,
// in ascending identifier order.
using FeatureMap = std::map<ProductFeature::Enum, std::string>;

// Every feature with its description; built once, read-only, any thread.
const std::map<ProductFeature::Enum, FeatureInfo>& FeatureCatalogue();

// Exact, case-sensitive name; "Undefined" gives Undefined silently, an
// unknown name asserts and gives Undefined.
ProductFeature::Enum ProductFeatureFromString(const std::string& name);
// "Undefined" (after an assertion) for an identifier that is no feature.
std::string ProductFeatureToString(int32_t feature);

// Stored text form: one "Name=value" line per entry, each ended by a line
// feed, in identifier order. Validates the map first and throws what the
// validation throws.
std::string FeatureMapToText(const FeatureMap& features);
// Empties the map and reads the text form; lines without "=" are skipped and
// the first line of a feature wins.
void FeatureMapFromText(const std::string& text, FeatureMap& features);

// Throws SpecificException<105> for a value with a line feed (it would read
// back as a further feature line) and Exception 117 when
// "UpdatePackagesMaxAllowedVersion" holds no version.
void ValidateFeatureMap(const FeatureMap& features);
void ValidateFeatureValue(const std::string& name, const std::string& value);

// AdjustableBackupSelection ("1" or other) becomes
// AdjustableDatasourceBackupSelection ("All" or "None").
void MigrateAdjustableBackupSelection(FeatureMap& features);
// The name the product table's conversion uses for the same upgrade.
inline void UpgradeSelectionFeatures(FeatureMap& features) { MigrateAdjustableBackupSelection(features); }
// With history limits in "days", per-data-source limits that are not a
// canonical number from 0 to 9999 become "-1".
void NormalizeDailyHistoryLimits(FeatureMap& features);
bool IsInvalidHistoryLimit(const std::string& value);
