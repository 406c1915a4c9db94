#pragma once

#include <map>
#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "persistency/codebase/AggregatedHistoryStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IAggregatePersistency.h"
#include "persistency/interfaces/IAggregatedStatisticsPersistency.h"

// The catalogue of statistics aggregates in the table "aggregate", and the
// values of each aggregate, routed to the history object of its own table.
// Open makes a history object for every aggregate; AddAggregate makes one
// for the new aggregate and RemoveAggregate drops it, so values are never
// silently lost between two opens.
class AggregatedStatisticsPersistencyCodeBase : public IAggregatedStatisticsPersistency,
                                                public IAggregatePersistency,
                                                public ICodeBaseTableOpener {
public:
    // The factory makes the history tables later on: it must outlive the
    // object.
    explicit AggregatedStatisticsPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~AggregatedStatisticsPersistencyCodeBase() override;
    AggregatedStatisticsPersistencyCodeBase(const AggregatedStatisticsPersistencyCodeBase&) = delete;
    AggregatedStatisticsPersistencyCodeBase& operator=(const AggregatedStatisticsPersistencyCodeBase&) = delete;

    void Open(std::unique_ptr<TableStructureHistory> history) override;

    // Values of an aggregate without a history object: nothing, no error.
    std::unique_ptr<IForwardIterator<TimeSeriesPoint>> EnumerateAggregatedValues(int32_t aggregateId,
                                                                                 int32_t partnerId,
                                                                                 const UnixTime& from,
                                                                                 const UnixTime& to) override;
    std::unique_ptr<IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner>> EnumeratePartnerRangeAggregatedValues(
        int32_t aggregateId, const std::set<int32_t>& partnerIds, const UnixTime& from, const UnixTime& to) override;
    void InsertAggregatedValue(int32_t aggregateId, int32_t partnerId, const TimeSeriesPoint& point,
                               int32_t count) override;
    void InsertAggregatedValues(const std::vector<AggregatedStatisticsValue>& values) override;
    bool GetRecentAggregatedValues(int32_t aggregateId, int32_t partnerId, TimeSeriesPoint& point) override;

    std::unique_ptr<IForwardIterator<StatisticsAggregateDescriptor>> EnumerateAggregates() override;
    // A descriptor time beyond 2038-01-19 03:14:07 UTC is refused.
    int32_t AddAggregate(const StatisticsAggregateDescriptor& descriptor) override;
    void RemoveAggregate(int32_t id) override;

private:
    void EnsureOpen();
    std::shared_ptr<AggregatedHistoryStatisticsPersistencyCodeBase> FindHistory(int32_t aggregateId) const;

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
    const CodeBaseTableFactory& m_factory;
    std::map<int32_t, std::shared_ptr<AggregatedHistoryStatisticsPersistencyCodeBase>> m_histories;
};
