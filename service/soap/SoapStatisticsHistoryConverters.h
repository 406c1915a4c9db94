#pragma once

#include "model/AggregateRecords.h"
#include "model/ManagementSessionRecords.h"
#include "model/ResultRecords.h"
#include "soapH.h"

// Short name, name and value type; a type outside String..ColorBar (the
// wire's Count included) throws SpecificException<105>.
ColumnInfo ColumnInfoFromSoap(const mansvc__ColumnInfo& wire);
// Every member; an entity outside Account..Partner throws SpecificException<105>.
StatisticsAggregateDescriptor StatisticsAggregateDescriptorFromSoap(
    const mansvc_14_0_0__StatisticsAggregateDescriptor& wire);
TimeSeriesPoint TimeSeriesPointFromSoap(const mansvc__TimeSeriesPoint& wire);
RecentAggregatedStatisticsHistoryInfo RecentAggregatedStatisticsHistoryInfoFromSoap(
    const mansvc_13_2_0__RecentAggregatedStatisticsHistoryInfo& wire);
// Install dates of -1 read as 0; the two sizes arrive in MiB and become bytes.
TrialActivityIndicators TrialActivityIndicatorsFromSoap(const mansvc_13_2_0__TrialActivityIndicators& wire);
