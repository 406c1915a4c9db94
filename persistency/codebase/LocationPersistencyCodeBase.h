#pragma once

#include <memory>
#include <string>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/ILocationPersistency.h"

// Locations ("location") and the distances between them
// ("location_distance", one record per ordered pair). The operations take
// no lock; the two enumerators lock the environment's mutex per step.
class LocationPersistencyCodeBase : public ILocationPersistency, public ICodeBaseTableOpener {
public:
    explicit LocationPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~LocationPersistencyCodeBase() override;
    LocationPersistencyCodeBase(const LocationPersistencyCodeBase&) = delete;
    LocationPersistencyCodeBase& operator=(const LocationPersistencyCodeBase&) = delete;

    // Converts files of older structures; the argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddLocation(const LocationInfo& location) override;
    void ModifyLocation(const LocationInfo& location) override;
    // The location's distances stay.
    void RemoveLocation(int32_t id) override;
    LocationInfo GetLocationInfoByName(const std::string& name) override;
    LocationInfo GetLocationInfo(int32_t id) override;
    // 0 from a location to itself; 2147483647 for a pair without a distance.
    int32_t GetLocationDistance(int32_t startId, int32_t finishId) override;
    void SetLocationDistance(int32_t startId, int32_t finishId, int32_t distance) override;
    std::unique_ptr<IForwardIterator<LocationInfo>> EnumerateLocations() override;
    // Every distance by Id (for the migration).
    std::unique_ptr<IForwardIterator<LocationDistanceInfo>> EnumerateAllLocationDistances();

private:
    void EnsureLocationsOpen();
    void EnsureDistancesOpen();
    void SeekLocationOrFail(int32_t id);
    bool SeekDistance(int32_t startId, int32_t finishId);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_locations;
    std::shared_ptr<CodeBaseTable> m_distances;
};
