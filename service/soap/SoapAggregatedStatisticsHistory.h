#pragma once

#include <memory>
#include <vector>

#include "service/soap/IAggregatedStatisticsHistory.h"
#include "service/soap/SoapClientContext.h"
#include "soapH.h"

// The series of one EnumerateAggregatedStatisticsHistory reply. Owns the
// reply and the context that holds its memory; the series handed out hold
// copies of their points, so they may outlive it.
class SoapAggregatedStatisticsHistory : public IAggregatedStatisticsHistory {
public:
    SoapAggregatedStatisticsHistory(std::unique_ptr<SoapClientContext> context,
                                    std::unique_ptr<mansvc__EnumerateAggregatedStatisticsHistoryResponse> response);
    ~SoapAggregatedStatisticsHistory() override;

    std::vector<int32_t> GetAggregateIds() const override;
    // The first series that carries the id.
    std::unique_ptr<IForwardIterator<TimeSeriesPoint>> EnumerateSeries(int32_t aggregateId) const override;

private:
    std::unique_ptr<SoapClientContext> m_context;
    std::unique_ptr<mansvc__EnumerateAggregatedStatisticsHistoryResponse> m_response;
};
