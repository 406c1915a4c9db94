#pragma once

#include <json/value.h>

#include "model/ManagementSessionRecords.h"

// The latest point of one aggregate of one partner, in the form of a
// partner-range history element: {"PartnerId", "AggregateId", "AggregatedInfo"}.
namespace RecentAggregatedStatisticsHistoryInfoJson {
void Read(const Json::Value& json, RecentAggregatedStatisticsHistoryInfo& info);
}  // namespace RecentAggregatedStatisticsHistoryInfoJson
