#pragma once

#include "core/config/Settings.h"
#include "model/AccountInfo.h"
#include "model/AccountStatisticsQuery.h"
#include "soapH.h"

// The selection mode must be Merged or PerInstallation (SpecificException<105>).
mansvc_15_0_0__AccountStatisticsQuery AccountStatisticsQueryToSoap(const AccountStatisticsQuery& query);
// The form of the history listing, which has no selection mode.
mansvc__AccountStatisticsQuery AccountHistoryStatisticsQueryToSoap(const AccountStatisticsQuery& query);

// Values by name, a later pair replacing an earlier one; the flags are
// always set, from the flag list.
AccountStatisticsInfo AccountStatisticsInfoFromSoap(const mansvc_16_7_1__AccountStatisticsInfo& wire);

// The totals replace the store's contents.
void StatisticsTotalsFromSoap(const mansvc__TotalStatisticsInfo& wire, Settings& totals);
