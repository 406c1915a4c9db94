#pragma once

#include <memory>
#include <string>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IAggregatedStatisticsPersistency.h"

// The values of one statistics aggregate in the table
// "aggregated_stat_history_" + suffix: a time series per partner, one
// record per point. A run of zero-count points of a partner is kept as two
// records, its first and its latest point.
class AggregatedHistoryStatisticsPersistencyCodeBase : public IAggregatedStatisticsPersistency,
                                                       public ICodeBaseTableOpener {
public:
    AggregatedHistoryStatisticsPersistencyCodeBase(const CodeBaseTableFactory& factory, const std::string& suffix);
    ~AggregatedHistoryStatisticsPersistencyCodeBase() override;
    AggregatedHistoryStatisticsPersistencyCodeBase(const AggregatedHistoryStatisticsPersistencyCodeBase&) = delete;
    AggregatedHistoryStatisticsPersistencyCodeBase& operator=(const AggregatedHistoryStatisticsPersistencyCodeBase&) =
        delete;

    void Open(std::unique_ptr<TableStructureHistory> history) override;

    // The aggregate id is not looked up: the table is the aggregate's.
    std::unique_ptr<IForwardIterator<TimeSeriesPoint>> EnumerateAggregatedValues(int32_t aggregateId,
                                                                                 int32_t partnerId,
                                                                                 const UnixTime& from,
                                                                                 const UnixTime& to) override;
    std::unique_ptr<IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner>> EnumeratePartnerRangeAggregatedValues(
        int32_t aggregateId, const std::set<int32_t>& partnerIds, const UnixTime& from, const UnixTime& to) override;
    void InsertAggregatedValue(int32_t aggregateId, int32_t partnerId, const TimeSeriesPoint& point,
                               int32_t count) override;
    // Not offered here: NotImplementedException.
    void InsertAggregatedValues(const std::vector<AggregatedStatisticsValue>& values) override;
    bool GetRecentAggregatedValues(int32_t aggregateId, int32_t partnerId, TimeSeriesPoint& point) override;

    // Every live record in file order, AggregateId 0; no lock per step.
    std::unique_ptr<IForwardIterator<AggregatedStatisticsValue>> EnumerateAllAggregatedValues();

private:
    void EnsureOpen();
    void UpdatePoint(const TimeSeriesPoint& point, int32_t count);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};
