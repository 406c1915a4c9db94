#pragma once

#include <cstdint>
#include <memory>

#include "core/util/IForwardIterator.h"
#include "model/AggregateRecords.h"

// The catalogue of statistics aggregates.
class IAggregatePersistency {
public:
    // Every aggregate, ascending Id.
    virtual std::unique_ptr<IForwardIterator<StatisticsAggregateDescriptor>> EnumerateAggregates() = 0;
    // The descriptor's own Id is ignored; returns the new Id.
    virtual int32_t AddAggregate(const StatisticsAggregateDescriptor& descriptor) = 0;
    virtual void RemoveAggregate(int32_t id) = 0;
    virtual ~IAggregatePersistency() = default;

    // Other names callers use for the operations above.
    void DeleteAggregate(int32_t id) { RemoveAggregate(id); }
};
