#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/util/IForwardIterator.h"
#include "model/AggregateRecords.h"

// The aggregated statistics history of one partner: the series of each
// aggregate asked for.
class IAggregatedStatisticsHistory {
public:
    // The aggregates present in the result, distinct and ascending.
    virtual std::vector<int32_t> GetAggregateIds() const = 0;
    // The points of one aggregate; 105 when no series carries the id.
    virtual std::unique_ptr<IForwardIterator<TimeSeriesPoint>> EnumerateSeries(int32_t aggregateId) const = 0;
    virtual ~IAggregatedStatisticsHistory() = default;
};
