#pragma once

#include <cstdint>
#include <string>

class AccountPersistencySql;
class AccountStatisticsPersistencyCodeBase;
class StatisticsHistoryPersistencySql;

// The part of the history a run moves: tokens in [startToken, endToken)
// (an empty bound is open) and days in [startDate, endDate), seconds since
// 1970 UTC.
struct StatisticsHistoryRange {
    std::string startToken;
    std::string endToken;
    int64_t startDate = 0;
    int64_t endDate = 2147483647;
};

// Each CodeBase history row becomes one row a day (see HistoryDays), read
// on this thread and written by one worker thread, 100 rows a statement.
// Rows are written with insert-or-update and without a transaction, so a
// run cut short is completed by running it again. A row dropped because it
// is older than the history or its token is malformed gets a warning line,
// and the dropped rows are totalled at the end. `now` is the current time
// in seconds; the accounts must have been migrated before.
void MigrateCommonStatisticsHistory(AccountStatisticsPersistencyCodeBase& source,
                                    StatisticsHistoryPersistencySql& target, AccountPersistencySql& accounts,
                                    const StatisticsHistoryRange& range, int64_t now);
void MigratePluginStatisticsHistory(AccountStatisticsPersistencyCodeBase& source,
                                    StatisticsHistoryPersistencySql& target, AccountPersistencySql& accounts,
                                    const StatisticsHistoryRange& range, int64_t now);
