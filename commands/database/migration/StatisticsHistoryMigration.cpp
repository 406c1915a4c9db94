#include "commands/database/migration/StatisticsHistoryMigration.h"

#include <exception>
#include <memory>
#include <span>
#include <vector>

#include "commands/database/migration/DroppedRecordList.h"
#include "commands/database/migration/HistoryDays.h"
#include "commands/database/migration/MigrationProgressTracker.h"
#include "commands/database/migration/ThreadPool.h"
#include "persistency/codebase/AccountStatisticsPersistencyCodeBase.h"
#include "persistency/sql/AccountPersistencySql.h"
#include "persistency/sql/StatisticsHistoryPersistencySql.h"

namespace {

constexpr size_t kHistoryBatch = StatisticsHistoryPersistencySql::BulkInsertCollectionSize;

// On SQLite a statement outside a transaction is a transaction of its own,
// whose journal is written and synced: there the rows go in groups of
// batches, each group committed while the writer is idle. A failure rolls
// back the open group only, which a rerun writes again. MySQL keeps one
// statement a batch, so that a deadlock costs the retry of one batch.
class HistoryWriteGroups {
public:
    static constexpr size_t kBatchesPerGroup = 10;

    explicit HistoryWriteGroups(db::Connection& connection)
        : m_connection(connection),
          m_grouped(connection.GetBackend() == db::Backend::Sqlite && !connection.InTransaction()) {
        if (m_grouped) m_connection.Begin();
    }
    ~HistoryWriteGroups() {
        if (!m_grouped || !m_connection.InTransaction()) return;
        try {
            m_connection.Rollback();
        } catch (const std::exception&) {
        }
    }
    HistoryWriteGroups(const HistoryWriteGroups&) = delete;
    HistoryWriteGroups& operator=(const HistoryWriteGroups&) = delete;

    // Called while the writer is idle, before each batch is handed over.
    void BeforeBatch() {
        if (!m_grouped || ++m_batches % kBatchesPerGroup != 0) return;
        m_connection.Commit();
        m_connection.Begin();
    }
    // Called while the writer is idle, after the last batch.
    void Finish() {
        if (m_grouped) m_connection.Commit();
    }

private:
    db::Connection& m_connection;
    const bool m_grouped;
    size_t m_batches = 0;
};

bool HasAnyAccount(AccountPersistencySql& accounts) {
    AccountInfo account;
    return accounts.EnumerateAccountTokens(1)->Next(account);
}

// The dropped rows of one run: each in the log, one warning line at the end.
class DroppedHistoryRows {
public:
    explicit DroppedHistoryRows(MigrationProgressTracker& tracker) : m_tracker(tracker), m_list(tracker.Name()) {}

    // True when the row, record `recordNumber` of its source table, is
    // dropped.
    bool Check(const HistoryDays& days, const std::string& token, int64_t timestamp, uint64_t recordNumber) {
        const HistoryRowDrop reason = days.DropReason(token, timestamp);
        if (reason == HistoryRowDrop::None) return false;
        const bool old = reason == HistoryRowDrop::BeforeHistory;
        ++(old ? m_old : m_noGuid);
        m_list.Add(recordNumber, "History row of " + std::to_string(timestamp) +
                                     (old ? " is older than 2012-01-01" : " has a token that is not a GUID"));
        return true;
    }

    void ReportTotal() {
        if (m_list.Count() == 0) return;
        m_tracker.ReportWarning(m_list.Summary(std::to_string(m_list.Count()) + " history rows were not migrated: " +
                                               std::to_string(m_old) + " older than 2012-01-01, " +
                                               std::to_string(m_noGuid) + " with a token that is not a GUID"));
    }

private:
    MigrationProgressTracker& m_tracker;
    DroppedRecordList m_list;
    uint64_t m_old = 0;
    uint64_t m_noGuid = 0;
};

// The loop shared by both tables. `next` reads the next row's key fields,
// `numberOf` gives the source's record number of the row read last, `skip`
// skips the rest of the current key, `prepare` reads the values of the row
// read last, once a row.
template <typename Record, typename Next, typename NumberOf, typename KeyOf, typename Skip, typename Prepare>
void MigrateHistoryRows(const std::string& name, StatisticsHistoryPersistencySql& target,
                        AccountPersistencySql& accounts, const StatisticsHistoryRange& range, int64_t now,
                        void (StatisticsHistoryPersistencySql::*insert)(std::span<const Record>), Next next,
                        NumberOf numberOf, KeyOf keyOf, Skip skip, Prepare prepare) {
    MigrationProgressTracker tracker(name);
    try {
        const RemovedAccountTokenMap removed = BuildRemovedAccountTokenMap(accounts, range.startToken, range.endToken);
        // Removed accounts would quietly be filled up to today: said once,
        // when there is history to fill.
        bool warnNoAccounts = !HasAnyAccount(accounts);
        HistoryDays days(range.startDate, range.endDate, now, removed);
        DroppedHistoryRows dropped(tracker);
        // Ends after the pool, whose writer may still be in a batch.
        HistoryWriteGroups groups(target.GetConnection());
        ThreadPool<Record> pool(
            name, 1, [&target, insert](const std::vector<Record>& batch) { (target.*insert)(batch); }, tracker);
        std::vector<Record> batch;
        batch.reserve(kHistoryBatch);
        tracker.Start();
        Record row;
        bool first = true;
        while (next(row)) {
            const int64_t timestamp = row.Bookkeeping.Timestamp.Seconds();
            if (days.IsOutsideDates(timestamp) || dropped.Check(days, row.Token, timestamp, numberOf())) continue;
            const std::string key = keyOf(row);
            if (first || key != days.Key()) {
                first = false;
                if (!days.BeginKey(key, row.Token)) {
                    skip(row);
                    continue;
                }
                if (warnNoAccounts) {
                    warnNoAccounts = false;
                    tracker.ReportWarning("The management database holds no accounts: no removal day is known, "
                                          "every account is taken as not removed. Migrate the accounts first.");
                }
            }
            const std::optional<std::vector<int64_t>> filled = days.DaysOf(timestamp);
            if (!filled) continue;
            if (!filled->empty()) {
                prepare(row);
                for (const int64_t day : *filled) {
                    batch.push_back(row);
                    batch.back().HistoricalDate = UnixTime::FromSeconds(day);
                    if (batch.size() == kHistoryBatch) {
                        pool.WaitUntilIdle();
                        groups.BeforeBatch();
                        pool.Post(std::move(batch));
                        batch = {};
                        batch.reserve(kHistoryBatch);
                    }
                }
            }
            tracker.CountRecord();
        }
        pool.Post(std::move(batch));
        pool.WaitUntilIdle();
        groups.Finish();
        dropped.ReportTotal();
        tracker.Finish();
    } catch (const std::exception& error) {
        tracker.ReportError(error.what());
        throw;
    }
}

}  // namespace

void MigrateCommonStatisticsHistory(AccountStatisticsPersistencyCodeBase& source,
                                    StatisticsHistoryPersistencySql& target, AccountPersistencySql& accounts,
                                    const StatisticsHistoryRange& range, int64_t now) {
    std::unique_ptr<ICommonStatisticsHistoryEnumerator> rows;
    MigrateHistoryRows<CommonStatisticsHistoryRecord>(
        "CommonStatisticsHistory", target, accounts, range, now,
        &StatisticsHistoryPersistencySql::InsertCommonStatisticsHistoryRecords,
        [&](CommonStatisticsHistoryRecord& row) {
            if (!rows) rows = source.EnumerateCommonStatisticsHistory(range.startToken, range.endToken);
            return rows->Next(row.Token, row.InstallationId, row.Bookkeeping);
        },
        [&rows] { return rows->RecordNumber(); },
        [](const CommonStatisticsHistoryRecord& row) { return row.Token; },
        [&rows](const CommonStatisticsHistoryRecord& row) { rows->SkipToken(row.Token); },
        [&rows](CommonStatisticsHistoryRecord& row) {
            row.Values.Clear();
            rows->ReadValues(row.Values);
            AccountStatisticsHelper(row.Values, row.Token, row.InstallationId);
            ApplyCommonStatisticsDefaults(row.Values);
        });
}

void MigratePluginStatisticsHistory(AccountStatisticsPersistencyCodeBase& source,
                                    StatisticsHistoryPersistencySql& target, AccountPersistencySql& accounts,
                                    const StatisticsHistoryRange& range, int64_t now) {
    std::unique_ptr<IPluginStatisticsHistoryEnumerator> rows;
    MigrateHistoryRows<PluginStatisticsHistoryRecord>(
        "PluginStatisticsHistory", target, accounts, range, now,
        &StatisticsHistoryPersistencySql::InsertPluginStatisticsHistoryRecords,
        [&](PluginStatisticsHistoryRecord& row) {
            if (!rows) rows = source.EnumeratePluginStatisticsHistory(range.startToken, range.endToken);
            return rows->Next(row.Token, row.InstallationId, row.StatisticsType, row.Plugin, row.Bookkeeping);
        },
        [&rows] { return rows->RecordNumber(); },
        [](const PluginStatisticsHistoryRecord& row) { return row.Token + '\n' + std::to_string(row.Plugin); },
        [&rows](const PluginStatisticsHistoryRecord& row) { rows->SkipDataSource(row.Token, row.Plugin); },
        [&rows](PluginStatisticsHistoryRecord& row) {
            row.Values.Clear();
            rows->ReadValues(row.Values);
            ApplyPluginStatisticsDefaults(row.Values, row.Plugin, row.StatisticsType == 2);
        });
}
