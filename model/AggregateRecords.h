#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/logging/UnixTime.h"

// A statistic computed per partner over time: what it is computed over, how
// it is named and shown, and the expression that yields it.
struct StatisticsAggregateDescriptor {
    int32_t Id = 0;
    // The kind of entity the aggregate is computed over.
    int32_t Entity = 0;
    std::string Name;
    std::string Unit;
    std::string Category;
    std::string Expression;
    std::string Filter;
    UnixTime Timestamp;
    friend bool operator==(const StatisticsAggregateDescriptor&,
                           const StatisticsAggregateDescriptor&) = default;
};

// One value of an aggregate's time series.
struct TimeSeriesPoint {
    UnixTime Timestamp;
    int64_t DataPoint = 0;
    friend bool operator==(const TimeSeriesPoint&, const TimeSeriesPoint&) = default;
};

struct AggregatedStatisticsHistoryInfoPerPartner {
    int32_t PartnerId = 0;
    int32_t AggregateId = 0;
    TimeSeriesPoint Point;
    friend bool operator==(const AggregatedStatisticsHistoryInfoPerPartner&,
                           const AggregatedStatisticsHistoryInfoPerPartner&) = default;
};

// A point with the number of entities aggregated into it.
struct AggregatedStatisticsValue {
    int32_t AggregateId = 0;
    int32_t PartnerId = 0;
    TimeSeriesPoint Point;
    int32_t Count = 0;
    friend bool operator==(const AggregatedStatisticsValue&, const AggregatedStatisticsValue&) = default;
};

// The partners whose trial activity indicators are asked for.
struct TrialActivityIndicatorsQuery {
    std::vector<int32_t> Partners;
    friend bool operator==(const TrialActivityIndicatorsQuery&, const TrialActivityIndicatorsQuery&) = default;
};
