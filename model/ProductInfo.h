#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "model/ProductFeatures.h"
#include "model/RecordBasics.h"

// A product: a named set of feature values.
struct ProductInfo {
    OptionalValue<int32_t> Id;
    OptionalNonEmptyString Name;
    int32_t PartnerId = 0;
    FeatureMap Features;

    friend bool operator==(const ProductInfo&, const ProductInfo&) = default;
};

// Positions of a location's flag set.
namespace LocationFlags {
enum Enum : int32_t { Undefined = -1, StrictLocationPolicy = 0, Count = 1 };
}  // namespace LocationFlags

using LocationFlagSet = EnumBitSet<LocationFlags::Enum, LocationFlags::Count>;

struct LocationInfo {
    OptionalValue<int32_t> Id;
    NameText Name;
    OptionalValue<LocationFlagSet> Flags;

    friend bool operator==(const LocationInfo&, const LocationInfo&) = default;
};

// The distance between two locations.
struct LocationDistanceInfo {
    LocationDistanceInfo() = default;
    LocationDistanceInfo(const OptionalValue<int32_t>& id, int32_t start, int32_t finish,
                         int32_t distance)
        : Id(id), Start(start), Finish(finish), Distance(distance) {}

    OptionalValue<int32_t> Id;
    int32_t Start = 0;
    int32_t Finish = 0;
    int32_t Distance = 0;

    friend bool operator==(const LocationDistanceInfo&, const LocationDistanceInfo&) = default;
};
