#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "db/Connection.h"
#include "persistency/interfaces/IAggregatePersistency.h"
#include "persistency/interfaces/IAggregatedStatisticsPersistency.h"

// The aggregates ("Aggregate") and their values ("AggregateValue") of the
// aggregation database. A value of a missing aggregate is logged and dropped
// rather than failing its batch; any other database error reaches the
// caller. The connection is borrowed.
class AggregatedStatisticsPersistencySql : public IAggregatedStatisticsPersistency, public IAggregatePersistency {
public:
    static constexpr size_t ValuesCollectionSize = 1000;

    explicit AggregatedStatisticsPersistencySql(db::Connection& connection);

    std::unique_ptr<IForwardIterator<TimeSeriesPoint>> EnumerateAggregatedValues(int32_t aggregateId,
                                                                                 int32_t partnerId,
                                                                                 const UnixTime& from,
                                                                                 const UnixTime& to) override;
    // One statement per partner, lowest partner first, each when the
    // previous partner's points are used up.
    std::unique_ptr<IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner>>
    EnumeratePartnerRangeAggregatedValues(int32_t aggregateId, const std::set<int32_t>& partnerIds,
                                          const UnixTime& from, const UnixTime& to) override;
    void InsertAggregatedValue(int32_t aggregateId, int32_t partnerId, const TimeSeriesPoint& point,
                               int32_t count) override;
    // Full collections of ValuesCollectionSize in one statement each (one by
    // one when the database refuses a reference), the rest one by one.
    void InsertAggregatedValues(const std::vector<AggregatedStatisticsValue>& values) override;
    bool GetRecentAggregatedValues(int32_t aggregateId, int32_t partnerId, TimeSeriesPoint& point) override;

    std::unique_ptr<IForwardIterator<StatisticsAggregateDescriptor>> EnumerateAggregates() override;
    int32_t AddAggregate(const StatisticsAggregateDescriptor& descriptor) override;
    void RemoveAggregate(int32_t id) override;

    // The migration's insert, keeping the descriptor's id.
    void InsertAggregate(const StatisticsAggregateDescriptor& descriptor);

private:
    db::Connection* m_connection;
};
