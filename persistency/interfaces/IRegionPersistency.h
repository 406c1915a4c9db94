#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/EnvironmentRecords.h"

// The service's regions: named entries that partners refer to by id.
class IRegionPersistency {
public:
    virtual ~IRegionPersistency() = default;
    // Stores the name (the record's Id is ignored) and returns the new id;
    // a name stored already is a unique-constraint failure.
    virtual int32_t AddRegion(const RegionInfo& region) = 0;
    // Every region in Id order.
    virtual std::unique_ptr<IForwardIterator<RegionInfo>> EnumerateRegions() = 0;
};
