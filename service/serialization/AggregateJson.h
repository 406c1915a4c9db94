#pragma once

#include <json/value.h>

#include <map>
#include <memory>
#include <vector>

#include "core/util/IForwardIterator.h"
#include "model/AggregateRecords.h"
#include "model/ManagementSessionRecords.h"
#include "model/json/EnumNameMap.h"

// -1 "Undefined", 0 "Account", 1 "Partner"; no "Count" row.
const EnumNameMap& StatisticsAggregateEntityNames();

namespace StatisticsAggregateDescriptorJson {
void Read(const Json::Value& json, StatisticsAggregateDescriptor& descriptor);
void Write(const StatisticsAggregateDescriptor& descriptor, Json::Value& json);
}  // namespace StatisticsAggregateDescriptorJson

// {"timestamp": seconds, "data": value}; a missing key reads 0.
namespace TimeSeriesPointJson {
void Read(const Json::Value& json, TimeSeriesPoint& point);
}  // namespace TimeSeriesPointJson

namespace AggregatedStatisticsHistoryInfoJson {
void Read(const Json::Value& json, AggregatedStatisticsHistoryInfoPerPartner& info);
}  // namespace AggregatedStatisticsHistoryInfoJson

// A downloaded aggregated history: the aggregate ids in reply order and the
// series of each id. Enumerators own copies of their series.
class AggregatedStatisticsHistory {
public:
    AggregatedStatisticsHistory(std::vector<int32_t> collectionIndex,
                                std::map<int32_t, std::vector<TimeSeriesPoint>> registry);
    virtual ~AggregatedStatisticsHistory() = default;

    virtual std::vector<int32_t> GetCollectionIndex() const;
    // An id without a series gives an empty enumeration.
    virtual std::unique_ptr<IForwardIterator<TimeSeriesPoint>> EnumerateSeries(int32_t aggregateId) const;

private:
    std::vector<int32_t> m_collectionIndex;
    std::map<int32_t, std::vector<TimeSeriesPoint>> m_registry;
};

// {"collectionIndex": [ids], "registry": [[id, [points]], ...]}: the first
// series of an id wins. Replaces the history the pointer held.
namespace AggregatedStatisticsHistoryJson {
void Read(const Json::Value& json, std::unique_ptr<AggregatedStatisticsHistory>& history);
}  // namespace AggregatedStatisticsHistoryJson

namespace AggregatedStatisticsHistoryQueryJson {
void Write(const AggregatedStatisticsHistoryQuery& query, Json::Value& json);
}  // namespace AggregatedStatisticsHistoryQueryJson

namespace PartnerRangeAggregatedStatisticsHistoryQueryJson {
void Write(const PartnerRangeAggregatedStatisticsHistoryQuery& query, Json::Value& json);
}  // namespace PartnerRangeAggregatedStatisticsHistoryQueryJson

namespace RecentAggregatedStatisticsHistoryQueryJson {
void Write(const RecentAggregatedStatisticsHistoryQuery& query, Json::Value& json);
}  // namespace RecentAggregatedStatisticsHistoryQueryJson

namespace TrialActivityIndicatorsQueryJson {
void Write(const TrialActivityIndicatorsQuery& query, Json::Value& json);
}  // namespace TrialActivityIndicatorsQueryJson

// Sizes travel as whole numbers of bytes.
namespace TrialActivityIndicatorsJson {
void Read(const Json::Value& json, TrialActivityIndicators& indicators);
}  // namespace TrialActivityIndicatorsJson
