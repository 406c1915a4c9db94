#include "service/serialization/RecentAggregatedStatisticsJson.h"

#include "service/serialization/AggregateJson.h"

namespace RecentAggregatedStatisticsHistoryInfoJson {

void Read(const Json::Value& json, RecentAggregatedStatisticsHistoryInfo& info) {
    // One form for both records: read it once, through the partner-range reader.
    AggregatedStatisticsHistoryInfoPerPartner read;
    read.PartnerId = info.PartnerId;
    read.AggregateId = info.AggregateId;
    read.Point = {info.Timestamp, info.DataPoint};
    AggregatedStatisticsHistoryInfoJson::Read(json, read);
    info = {read.PartnerId, read.AggregateId, read.Point.Timestamp, read.Point.DataPoint};
}

}  // namespace RecentAggregatedStatisticsHistoryInfoJson
