#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "core/logging/UnixTime.h"
#include "core/util/IForwardIterator.h"
#include "model/AggregateRecords.h"

// The values of statistics aggregates: a time series per aggregate and
// partner, each point with the number of entities aggregated into it.
class IAggregatedStatisticsPersistency {
public:
    // The partner's points with from <= Timestamp <= to, ascending Timestamp.
    virtual std::unique_ptr<IForwardIterator<TimeSeriesPoint>> EnumerateAggregatedValues(
        int32_t aggregateId, int32_t partnerId, const UnixTime& from, const UnixTime& to) = 0;
    virtual std::unique_ptr<IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner>>
    EnumeratePartnerRangeAggregatedValues(int32_t aggregateId, const std::set<int32_t>& partnerIds,
                                          const UnixTime& from, const UnixTime& to) = 0;
    // Inserts the point, or updates the partner's point at the same time.
    virtual void InsertAggregatedValue(int32_t aggregateId, int32_t partnerId, const TimeSeriesPoint& point,
                                       int32_t count) = 0;
    // A batch of values at once; a side that does not offer it throws
    // NotImplementedException.
    virtual void InsertAggregatedValues(const std::vector<AggregatedStatisticsValue>& values) = 0;
    // The partner's latest point; false (and `point` untouched) when none.
    virtual bool GetRecentAggregatedValues(int32_t aggregateId, int32_t partnerId, TimeSeriesPoint& point) = 0;
    virtual ~IAggregatedStatisticsPersistency() = default;
};
