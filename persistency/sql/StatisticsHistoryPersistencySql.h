#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/logging/UnixTime.h"
#include "db/Connection.h"
#include "model/StatisticsBookkeeping.h"
#include "model/StatisticsValues.h"
#include "persistency/interfaces/IStatisticsHistoryPersistency.h"

// One row of "CommonStatisticsHistory": a device's common statistics of one day.
struct CommonStatisticsHistoryRecord {
    UnixTime HistoricalDate;
    std::string Token;
    std::string InstallationId;
    StatisticsBookkeeping Bookkeeping;
    StatisticsValues Values;
};

// One row of "PluginStatisticsHistory": one data source's backup (1) or
// restore (2) statistics of one day.
struct PluginStatisticsHistoryRecord {
    UnixTime HistoricalDate;
    std::string Token;
    std::string InstallationId;
    int32_t StatisticsType = 0;
    int32_t Plugin = 0;
    StatisticsBookkeeping Bookkeeping;
    StatisticsValues Values;
};

// The day-by-day statistics history of the statistics-history database.
// Days are written with insert-or-update, so writing a day again keeps the
// second version. Lookups and enumerations see installations in
// "BackupAndRestore" mode (and, for the day's enumeration, "Initial") only.
// The connection is borrowed; no transaction is opened here.
class StatisticsHistoryPersistencySql : public IStatisticsHistoryPersistency {
public:
    static constexpr size_t BulkInsertCollectionSize = 100;

    // Rows a page of the day's common enumeration reads at a time.
    static constexpr size_t DefaultPageSize = 1000;

    explicit StatisticsHistoryPersistencySql(db::Connection& connection, size_t pageSize = DefaultPageSize);

    // The connection the rows are written on, for a caller that groups
    // many inserts into one transaction.
    db::Connection& GetConnection() { return *m_connection; }

    // On success statistics field 6 holds the entry's time stamp; cells the
    // history does not store keep what they held.
    bool GetCommonStatisticsHistory(const std::string& token, UnixTime time, StatisticsBookkeeping& bookkeeping,
                                    StatisticsValues& values) override;
    // Falls through to the next higher data source with backup history; its
    // number is foundDataSource (0 when none).
    bool GetPluginStatisticsHistory(const std::string& token, int32_t dataSource, UnixTime time,
                                    int32_t& foundDataSource, StatisticsBookkeeping& bookkeeping,
                                    StatisticsValues& values) override;
    // Rewrites the machine and e-mail columns of every day of the token.
    void ModifyCommonStatisticsHistory(const std::string& token, const StatisticsValues& values) override;
    void UpdateCommonStatisticsHistory(UnixTime historicalDate, CommonHistoryEnumerator entries) override;
    void UpdatePluginStatisticsHistory(UnixTime historicalDate, PluginHistoryEnumerator entries) override;
    // The date is compared as given: pass the start of the day. Read a page
    // at a time, so memory stays bounded however large the day.
    CommonHistoryEnumerator EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc(
        UnixTime historicalDate, const OptionalValue<int32_t>& partnerId) override;
    PluginHistoryEnumerator EnumerateBackupPluginStatisticsHistoryOrderedByTokenAndTimestampDesc(
        UnixTime historicalDate, int32_t dataSource, const OptionalValue<int32_t>& partnerId) override;
    UnixTime GetClosestStatisticsHistoricalDate(UnixTime date) override;

    // A batch of at most BulkInsertCollectionSize rows: a full batch in one
    // statement, a shorter one row by row. A larger batch is refused before
    // anything is written.
    void InsertCommonStatisticsHistoryRecords(std::span<const CommonStatisticsHistoryRecord> rows);
    void InsertPluginStatisticsHistoryRecords(std::span<const PluginStatisticsHistoryRecord> rows);

private:
    db::Connection* m_connection;
    size_t m_pageSize;
};
