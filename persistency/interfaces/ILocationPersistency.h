#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/IForwardIterator.h"
#include "model/ProductInfo.h"

// Locations and the distances between them.
class ILocationPersistency {
public:
    // Stores the location (its Id is ignored) and returns the new Id.
    virtual int32_t AddLocation(const LocationInfo& location) = 0;
    // The location's Id names the record.
    virtual void ModifyLocation(const LocationInfo& location) = 0;
    virtual void RemoveLocation(int32_t id) = 0;
    virtual LocationInfo GetLocationInfoByName(const std::string& name) = 0;
    virtual LocationInfo GetLocationInfo(int32_t id) = 0;
    virtual int32_t GetLocationDistance(int32_t startId, int32_t finishId) = 0;
    virtual void SetLocationDistance(int32_t startId, int32_t finishId, int32_t distance) = 0;
    virtual std::unique_ptr<IForwardIterator<LocationInfo>> EnumerateLocations() = 0;
    virtual ~ILocationPersistency() = default;
};
