#pragma once

#include <memory>
#include <vector>

#include "service/serialization/AggregateJson.h"
#include "service/soap/IAggregatedStatisticsHistory.h"

// The session's view of a downloaded aggregated history: the ids the reply
// lists, distinct and ascending, and 105 for a series of an id it does not
// list, as the SOAP session answers. No history at all lists nothing.
class JsonAggregatedStatisticsHistory : public IAggregatedStatisticsHistory {
public:
    explicit JsonAggregatedStatisticsHistory(std::unique_ptr<AggregatedStatisticsHistory> history);

    std::vector<int32_t> GetAggregateIds() const override;
    std::unique_ptr<IForwardIterator<TimeSeriesPoint>> EnumerateSeries(int32_t aggregateId) const override;

private:
    std::unique_ptr<AggregatedStatisticsHistory> m_history;
    std::vector<int32_t> m_ids;
};
