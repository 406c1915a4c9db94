#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/ILocationPersistency.h"
#include "persistency/interfaces/IRegionPersistency.h"

// Locations in the table "LocationInfo" and the distances between them, per
// ordered pair, in "LocationDistance". The connection is borrowed.
class LocationPersistencySql : public ILocationPersistency {
public:
    explicit LocationPersistencySql(db::Connection& connection);

    int32_t AddLocation(const LocationInfo& location) override;
    // Overwrites name and flags of the location the record's Id names.
    void ModifyLocation(const LocationInfo& location) override;
    // Distances naming the location stay.
    void RemoveLocation(int32_t id) override;
    LocationInfo GetLocationInfoByName(const std::string& name) override;
    LocationInfo GetLocationInfo(int32_t id) override;
    // 0 from a location to itself; 2147483647 for a pair without a distance.
    int32_t GetLocationDistance(int32_t startId, int32_t finishId) override;
    // Adds or replaces the pair's distance (the reverse pair is not written);
    // a location's distance to itself is never stored.
    void SetLocationDistance(int32_t startId, int32_t finishId, int32_t distance) override;
    std::unique_ptr<IForwardIterator<LocationInfo>> EnumerateLocations() override;

    // Stores the location under its own Id (the migration keeps identifiers).
    void InsertWithId(const LocationInfo& location);

private:
    db::Connection* m_connection;
};

// The regions in the table "Region". The connection is borrowed.
class RegionPersistencySql : public IRegionPersistency {
public:
    explicit RegionPersistencySql(db::Connection& connection);

    int32_t AddRegion(const RegionInfo& region) override;
    std::unique_ptr<IForwardIterator<RegionInfo>> EnumerateRegions() override;
    // Stores the region under its own Id (a migration keeps the ids that
    // rows of other tables refer to).
    void InsertWithId(const RegionInfo& region);

private:
    db::Connection* m_connection;
};
