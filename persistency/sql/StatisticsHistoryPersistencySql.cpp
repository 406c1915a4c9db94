/*
 * Stores and reads the daily statistics history of devices, using a common table and a
 * per-data-source table. Writers collect an enumerator's rows into a reused buffer, all stamped
 * with the start of the day. Each full buffer goes out as one bulk InsertOrUpdate statement, and
 * the final partial buffer goes out one row at a time. Lookups pick the newest row on or before a
 * day. A day's common rows are listed page by page with keyset paging; plugin rows come from a
 * single select. Each statement is built once, in a function-local static or, for the paged
 * selects, per page size under a mutex, and is only read afterwards.
 */
#include "persistency/sql/StatisticsHistoryPersistencySql.h"

#include <array>
#include <map>
#include <mutex>
#include <vector>

#include "base/MessageStream.h"
#include "model/StatisticsFields.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"
#include "persistency/sql/StatisticsColumnSets.h"
#include "persistency/sql/StatisticsHistoryRows.h"

namespace {

// These are compared against the InstallationMode and StatisticsType columns and are written into
// the statement text as literals, not bound.
constexpr int32_t kBackupAndRestoreMode = 0;
constexpr int32_t kInitialMode = 4;
constexpr int32_t kBackupStatistics = 1;

// A plugin lookup row: the data source found, then the entry.
struct PluginHistoryLookupRow {
    // Read from the row's "Plugin" column; the lookup may return any data source at or above the
    // one asked for.
    int32_t FoundPlugin = 0;
    PluginStatisticsHistoryRecord Entry;
};

void PluginHistoryLookupColumns(EntityColumnVisitor& visitor, PluginHistoryLookupRow& row) {
    // Plugin comes first in the visit order. This one function both lists the select's columns and
    // reads its rows, so the two stay aligned.
    visitor.Visit("Plugin", row.FoundPlugin);
    PluginHistoryEntryColumns(visitor, row.Entry);
}

void HistoricalDateColumn(EntityColumnVisitor& visitor, UnixTime& date) {
    VisitHistoryTime(visitor, "HistoricalDate", date);
}

// The eight machine and e-mail columns a device's details rewrite.
void MachineInfoColumns(EntityColumnVisitor& visitor, StatisticsValues& values) {
    // Each slot equals the slot of the same-named entry in CommonStatisticsColumns. The update
    // binds these as its SET columns in this order.
    static constexpr std::array<StatisticsColumn, 8> columns = {{{"MachineName", 18},
                                                                  {"IpAddress", 19},
                                                                  {"ExternalIpAddress", 20},
                                                                  {"MacAddress", 21},
                                                                  {"MachineManufacturer", 44},
                                                                  {"MachineModel", 45},
                                                                  {"DashboardEmail", 15},
                                                                  {"RestoreDashboardEmail", 48}}};
    for (const StatisticsColumn& column : columns) VisitStatisticsValue(visitor, column.Name, values.At(column.Slot));
}

db::ConditionNodePtr CommonHistoryCondition(const char* column, db::FieldType type, int32_t op, int32_t placeholder) {
    return MakeColumnCondition(op, CommonStatisticsHistoryTableName(), column, type, placeholder);
}

db::ConditionNodePtr PluginHistoryCondition(const char* column, db::FieldType type, int32_t op, int32_t placeholder) {
    return MakeColumnCondition(op, PluginStatisticsHistoryTableName(), column, type, placeholder);
}

db::ConditionNodePtr HistoryOr(db::ConditionNodePtr left, db::ConditionNodePtr right) {
    return std::make_unique<db::BinaryConditionNode>(db::Or, std::move(left), std::move(right));
}

// Installations whose history the day's enumeration lists.
db::ConditionNodePtr ListedInstallationModes() {
    const std::string& table = CommonStatisticsHistoryTableName();
    // Both modes are literals in the statement text, so this condition adds no placeholder to
    // bind.
    return HistoryOr(
        MakeColumnValueCondition(db::Equal, table, "InstallationMode", db::FieldType::Enumeration, kBackupAndRestoreMode),
        MakeColumnValueCondition(db::Equal, table, "InstallationMode", db::FieldType::Enumeration, kInitialMode));
}

db::ConditionNodePtr BackupRowsOnly() {
    // Keeps only rows whose StatisticsType equals kBackupStatistics, so rows of any other
    // statistics type never reach the lookups and listings that use this condition.
    return MakeColumnValueCondition(db::Equal, PluginStatisticsHistoryTableName(), "StatisticsType",
                                    db::FieldType::Enumeration, kBackupStatistics);
}

template <typename R>
void CheckHistoryBatch(std::span<const R> rows) {
    // A batch larger than one bulk statement is refused with an exception before anything is
    // written; the day updates in this file never pass more rows than that.
    if (rows.size() > StatisticsHistoryPersistencySql::BulkInsertCollectionSize) {
        ThrowDatabaseLogicalException(MessageStream()
                                      << "[StatisticsHistoryPersistencySql] A batch holds " << rows.size()
                                      << " rows, more than " << StatisticsHistoryPersistencySql::BulkInsertCollectionSize);
    }
}

template <typename R>
void InsertHistoryBatch(db::Connection& connection, const InsertStatement<R>& bulk, const InsertStatement<R>& single,
                        std::span<const R> rows) {
    CheckHistoryBatch(rows);
    // The bulk statement's text holds exactly BulkInsertCollectionSize rows, so only a full batch
    // can use it. Any shorter batch goes one insert per row, and an empty batch writes nothing.
    if (rows.size() == StatisticsHistoryPersistencySql::BulkInsertCollectionSize) {
        RunBulkInsert(connection, bulk, rows);
        return;
    }
    for (const R& row : rows) RunInsert(connection, single, row);
}

const InsertStatement<CommonStatisticsHistoryRecord>& CommonHistoryInsert(int32_t rowCount) {
    static const InsertStatement<CommonStatisticsHistoryRecord> bulk(
        CommonHistoryRowColumns, db::InsertMode::InsertOrUpdate, CommonStatisticsHistoryTableName(),
        static_cast<int32_t>(StatisticsHistoryPersistencySql::BulkInsertCollectionSize));
    static const InsertStatement<CommonStatisticsHistoryRecord> single(
        CommonHistoryRowColumns, db::InsertMode::InsertOrUpdate, CommonStatisticsHistoryTableName());
    // Any row count other than 1 returns the bulk statement, whose row count is fixed at
    // BulkInsertCollectionSize whatever the argument. Both statements are built on the first call,
    // whichever one is asked for.
    return rowCount == 1 ? single : bulk;
}

const InsertStatement<PluginStatisticsHistoryRecord>& PluginHistoryInsert(int32_t rowCount) {
    static const InsertStatement<PluginStatisticsHistoryRecord> bulk(
        PluginHistoryRowColumns, db::InsertMode::InsertOrUpdate, PluginStatisticsHistoryTableName(),
        static_cast<int32_t>(StatisticsHistoryPersistencySql::BulkInsertCollectionSize));
    static const InsertStatement<PluginStatisticsHistoryRecord> single(
        PluginHistoryRowColumns, db::InsertMode::InsertOrUpdate, PluginStatisticsHistoryTableName());
    return rowCount == 1 ? single : bulk;
}

}  // namespace

StatisticsHistoryPersistencySql::StatisticsHistoryPersistencySql(db::Connection& connection, size_t pageSize)
    : m_connection(&connection), m_pageSize(pageSize == 0 ? 1 : pageSize) {}

bool StatisticsHistoryPersistencySql::GetCommonStatisticsHistory(const std::string& token, UnixTime time,
                                                                 StatisticsBookkeeping& bookkeeping,
                                                                 StatisticsValues& values) {
    static const auto statement = [] {
        const std::string& table = CommonStatisticsHistoryTableName();
        SelectStatement<CommonStatisticsHistoryRecord> s(CommonHistoryLookupColumns, table);
        // The date must be at most ?101 and the token equal to ?102; the binder below supplies
        // them in that order. Rows of other installation modes are excluded by a literal.
        s.Query->SetCondition(MakeAndCondition(
            MakeAndCondition(CommonHistoryCondition("HistoricalDate", db::FieldType::Time, db::LessOrEqual, 101),
                             CommonHistoryCondition("Token", db::FieldType::Text, db::Equal, 102)),
            MakeColumnValueCondition(db::Equal, table, "InstallationMode", db::FieldType::Enumeration,
                                     kBackupAndRestoreMode)));
        // Both keys are descending and the limit is one row, so the result is the newest day on or
        // before the asked day and, within that day, the newest Timestamp.
        SetOrderByItems(*s.Query, {{table, "HistoricalDate", 1}, {table, "Timestamp", 1}});
        s.Query->SetLimit(1, true);
        return s;
    }();
    // Rows are stored at the start of their day, so rounding down lets that day's row match. For
    // example, 15:30 on a day becomes 00:00 of the same day, and a row stored for that day passes
    // the at-most test.
    const int64_t day = time.StartOfDay().Seconds();
    const std::optional<CommonStatisticsHistoryRecord> row =
        SelectFirstRow(*m_connection, statement, BoundValuesBinder<int64_t, std::string>(day, token));
    // With no row, all three outputs keep what the caller put in them.
    if (!row) return false;
    bookkeeping = row->Bookkeeping;
    // Only the cells of the common column set are overwritten; every other cell of values keeps
    // its earlier content.
    CopyCommonStatisticsCells(row->Values, values);
    // TimeStamp is not a stored column; it is filled from the bookkeeping as whole seconds.
    values.At(StatisticsField::TimeStamp) = Variant(row->Bookkeeping.Timestamp.Seconds());
    return true;
}

bool StatisticsHistoryPersistencySql::GetPluginStatisticsHistory(const std::string& token, int32_t dataSource,
                                                                 UnixTime time, int32_t& foundDataSource,
                                                                 StatisticsBookkeeping& bookkeeping,
                                                                 StatisticsValues& values) {
    static const auto statement = [] {
        const std::string& table = PluginStatisticsHistoryTableName();
        SelectStatement<PluginHistoryLookupRow> s(PluginHistoryLookupColumns, table);
        s.Query->SetCondition(MakeAndCondition(
            MakeAndCondition(
                MakeAndCondition(PluginHistoryCondition("HistoricalDate", db::FieldType::Time, db::LessOrEqual, 101),
                                 PluginHistoryCondition("Token", db::FieldType::Text, db::Equal, 102)),
                BackupRowsOnly()),
            PluginHistoryCondition("Plugin", db::FieldType::Enumeration, db::GreaterOrEqual, 103)));
        // Plugin is sorted ascending first, so the one row returned belongs to the lowest data
        // source at or above ?103 that has backup history for the token, taking the newest day and
        // then the newest timestamp within it.
        SetOrderByItems(*s.Query, {{table, "Plugin", 0}, {table, "HistoricalDate", 1}, {table, "Timestamp", 1}});
        s.Query->SetLimit(1, true);
        return s;
    }();
    const int64_t day = time.StartOfDay().Seconds();
    const std::optional<PluginHistoryLookupRow> row = SelectFirstRow(
        *m_connection, statement, BoundValuesBinder<int64_t, std::string, int32_t>(day, token, dataSource));
    if (!row) {
        // Zero reports that no data source at or above the one asked for has history.
        foundDataSource = 0;
        return false;
    }
    foundDataSource = row->FoundPlugin;
    // Only Timestamp and PartnerId are set; the bookkeeping's other members keep the caller's
    // values.
    bookkeeping.Timestamp = row->Entry.Bookkeeping.Timestamp;
    bookkeeping.PartnerId = row->Entry.Bookkeeping.PartnerId;
    // Copied as backup cells (restore false) of the data source that was found, matching the
    // BackupRowsOnly filter.
    CopyPluginStatisticsCells(row->Entry.Values, values, row->FoundPlugin, false);
    // True only when the found data source is the one asked for; otherwise the outputs describe
    // the next data source that has history. Example: asked for 3 with history only for 5 and 7,
    // foundDataSource becomes 5, the cells of data source 5 are copied, and the result is false.
    return row->FoundPlugin == dataSource;
}

void StatisticsHistoryPersistencySql::ModifyCommonStatisticsHistory(const std::string& token,
                                                                    const StatisticsValues& values) {
    static const auto statement = [] {
        // NoRowCheck means a token without history rows updates nothing and raises no error. The
        // condition names only the token, so every common history row of the token is rewritten,
        // whatever its date.
        UpdateStatement<StatisticsValues> s(NoRowCheck, MachineInfoColumns, CommonStatisticsHistoryTableName());
        s.Query->SetCondition(CommonHistoryCondition("Token", db::FieldType::Text, db::Equal, 101));
        return s;
    }();
    // The token fills ?101 through a value node, and values supplies the eight SET columns.
    RunUpdate(*m_connection, statement, *MakeStringValueNode(token), values);
}

void StatisticsHistoryPersistencySql::UpdateCommonStatisticsHistory(UnixTime historicalDate,
                                                                    CommonHistoryEnumerator entries) {
    const UnixTime day = historicalDate.StartOfDay();
    // The buffer is allocated once at full batch size and its records are reused, so a run with
    // many entries allocates no further records.
    std::vector<CommonStatisticsHistoryRecord> buffer(BulkInsertCollectionSize);
    size_t count = 0;
    while (true) {
        // count is always below BulkInsertCollectionSize here, because it is reset to 0 whenever
        // it reaches that size.
        CommonStatisticsHistoryRecord& row = buffer[count];
        if (!entries->Next(row.Token, row.InstallationId, row.Bookkeeping)) break;
        row.HistoricalDate = day;
        // The reused record may still hold the previous batch's values, so it is cleared before
        // GetValues fills it.
        row.Values.Clear();
        entries->GetValues(row.Values);
        if (++count == BulkInsertCollectionSize) {
            InsertCommonStatisticsHistoryRecords(buffer);
            count = 0;
        }
    }
    // The remaining count rows, fewer than a full batch, go out one insert each, and nothing is
    // sent when count is 0. With a batch size of 10, for example, 25 entries give two bulk
    // statements and then 5 single inserts.
    InsertCommonStatisticsHistoryRecords(std::span<const CommonStatisticsHistoryRecord>(buffer.data(), count));
}

void StatisticsHistoryPersistencySql::UpdatePluginStatisticsHistory(UnixTime historicalDate,
                                                                    PluginHistoryEnumerator entries) {
    const UnixTime day = historicalDate.StartOfDay();
    std::vector<PluginStatisticsHistoryRecord> buffer(BulkInsertCollectionSize);
    size_t count = 0;
    while (true) {
        PluginStatisticsHistoryRecord& row = buffer[count];
        // The statistics type and data source also come from the enumerator, so one day update can
        // write rows of several types and data sources.
        if (!entries->Next(row.Token, row.InstallationId, row.StatisticsType, row.Plugin, row.Bookkeeping)) break;
        row.HistoricalDate = day;
        row.Values.Clear();
        entries->GetValues(row.Values);
        if (++count == BulkInsertCollectionSize) {
            InsertPluginStatisticsHistoryRecords(buffer);
            count = 0;
        }
    }
    InsertPluginStatisticsHistoryRecords(std::span<const PluginStatisticsHistoryRecord>(buffer.data(), count));
}

namespace {

using CommonHistorySelect = SelectStatement<CommonStatisticsHistoryRecord>;

// One page of a day's common rows in (Token, Timestamp, InstallationId)
// descending order, the last of which is unique within the day; after a
// row, the page starts past its key. Placeholders: the date, the partner
// when asked for, then the key of the row before the page.
CommonHistorySelect CommonHistoryPage(bool byPartner, bool afterKey, int64_t pageSize) {
    const std::string& table = CommonStatisticsHistoryTableName();
    CommonHistorySelect s(CommonHistoryEntryColumns, table);
    db::ConditionNodePtr condition = MakeAndCondition(
        ListedInstallationModes(), CommonHistoryCondition("HistoricalDate", db::FieldType::Time, db::Equal, 101));
    // Placeholders after the date are numbered on from ?102. The key's three placeholders are
    // therefore 102 to 104 without a partner and 103 to 105 with one, in the same order the pager
    // binds them.
    int32_t next = 102;
    if (byPartner) {
        condition = MakeAndCondition(std::move(condition),
                                     CommonHistoryCondition("PartnerId", db::FieldType::Id, db::Equal, next++));
    }
    if (afterKey) {
        const int32_t token = next;
        const int32_t timestamp = next + 1;
        const int32_t installation = next + 2;
        auto sameToken = [&] { return CommonHistoryCondition("Token", db::FieldType::Text, db::Equal, token); };
        // Matches rows strictly after the previous page's last row in descending order: a smaller
        // token; the same token with an earlier timestamp; or the same token and timestamp with a
        // smaller installation id. Because that triple is unique within the day, no row is skipped
        // or repeated across pages.
        db::ConditionNodePtr after = HistoryOr(
            HistoryOr(CommonHistoryCondition("Token", db::FieldType::Text, db::Less, token),
                      MakeAndCondition(sameToken(),
                                       CommonHistoryCondition("Timestamp", db::FieldType::Time, db::Less, timestamp))),
            MakeAndCondition(
                MakeAndCondition(sameToken(),
                                 CommonHistoryCondition("Timestamp", db::FieldType::Time, db::Equal, timestamp)),
                CommonHistoryCondition("InstallationId", db::FieldType::Text, db::Less, installation)));
        condition = MakeAndCondition(std::move(condition), std::move(after));
    }
    s.Query->SetCondition(std::move(condition));
    // Descending on all three keys, matching the after-key test; changing one without the other
    // would skip or repeat rows between pages.
    SetOrderByItems(*s.Query, {{table, "Token", 1}, {table, "Timestamp", 1}, {table, "InstallationId", 1}});
    s.Query->SetLimit(pageSize, true);
    return s;
}

// The database layer holds a whole result set in memory, so a large day
// is read a page at a time: each page runs when the one before is used up.
class CommonHistoryPages : public IForwardIterator<CommonStatisticsHistoryRecord> {
public:
    CommonHistoryPages(db::Connection& connection, const CommonHistorySelect& first, const CommonHistorySelect& after,
                       int64_t date, OptionalValue<int32_t> partnerId, size_t pageSize)
        : m_connection(connection), m_first(first), m_after(after), m_date(date), m_partnerId(partnerId),
          m_pageSize(pageSize) {}

    bool Next(CommonStatisticsHistoryRecord& row) override {
        while (true) {
            // A row taken from the current page also becomes the key that the next page starts
            // after.
            if (m_page && m_page->Next(row)) {
                ++m_inPage;
                m_token = row.Token;
                m_timestamp = row.Bookkeeping.Timestamp.Seconds();
                m_installation = row.InstallationId;
                return true;
            }
            // A page shorter than the page size was the last one, so the day is done. After a full
            // page another page runs, and it may come back empty. Example with page size 3: 7 rows
            // give pages of 3, 3 and 1 rows, ending on the short page; 6 rows give a third, empty
            // page that ends the listing.
            if (m_page && m_inPage < m_pageSize) return false;
            m_page = RunPage();
            m_inPage = 0;
            // From here on, RunPage uses the after-key statement with the last row's key.
            m_started = true;
        }
    }

private:
    std::unique_ptr<IForwardIterator<CommonStatisticsHistoryRecord>> RunPage() {
        const CommonHistorySelect& statement = m_started ? m_after : m_first;
        if (m_partnerId.IsPresent()) {
            const int32_t partner = m_partnerId.Value();
            // Binder values follow the placeholder numbers: the date, the partner, then the token,
            // timestamp seconds and installation id of the last row read.
            if (!m_started) return RunSelect(m_connection, statement, BoundValuesBinder<int64_t, int32_t>(m_date, partner));
            return RunSelect(m_connection, statement,
                             BoundValuesBinder<int64_t, int32_t, std::string, int64_t, std::string>(
                                 m_date, partner, m_token, m_timestamp, m_installation));
        }
        if (!m_started) return RunSelect(m_connection, statement, BoundValuesBinder<int64_t>(m_date));
        return RunSelect(m_connection, statement,
                         BoundValuesBinder<int64_t, std::string, int64_t, std::string>(m_date, m_token, m_timestamp,
                                                                                       m_installation));
    }

    db::Connection& m_connection;
    const CommonHistorySelect& m_first;
    const CommonHistorySelect& m_after;
    int64_t m_date;
    OptionalValue<int32_t> m_partnerId;
    size_t m_pageSize;
    // The current page's rows; running a new page replaces this and releases the previous one. It
    // is empty before the first page.
    std::unique_ptr<IForwardIterator<CommonStatisticsHistoryRecord>> m_page;
    size_t m_inPage = 0;
    bool m_started = false;
    std::string m_token;
    int64_t m_timestamp = 0;
    std::string m_installation;
};

}  // namespace

IStatisticsHistoryPersistency::CommonHistoryEnumerator
StatisticsHistoryPersistencySql::EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc(
    UnixTime historicalDate, const OptionalValue<int32_t>& partnerId) {
    // Statements per page size: the default one, and whatever a test asks for.
    static std::mutex mutex;
    // Four statements per page size: entries 0 and 1 are the first and after-key pages without a
    // partner condition, and entries 2 and 3 are the same pages with one.
    static std::map<size_t, std::array<std::unique_ptr<CommonHistorySelect>, 4>> statements;
    std::array<std::unique_ptr<CommonHistorySelect>, 4>* set = nullptr;
    {
        // The lock covers finding or creating the entry and building its statements, so concurrent
        // calls with the same page size build them only once.
        std::lock_guard<std::mutex> lock(mutex);
        // std::map keeps element addresses stable when other sizes are added later, so set stays
        // valid after the lock is released; the built statements are only read afterwards.
        set = &statements[m_pageSize];
        if (!(*set)[0]) {
            const auto size = static_cast<int64_t>(m_pageSize);
            (*set)[0] = std::make_unique<CommonHistorySelect>(CommonHistoryPage(false, false, size));
            (*set)[1] = std::make_unique<CommonHistorySelect>(CommonHistoryPage(false, true, size));
            (*set)[2] = std::make_unique<CommonHistorySelect>(CommonHistoryPage(true, false, size));
            (*set)[3] = std::make_unique<CommonHistorySelect>(CommonHistoryPage(true, true, size));
        }
    }
    const size_t base = partnerId.IsPresent() ? 2 : 0;
    return MakeCommonStatisticsEnumerator(std::make_unique<CommonHistoryPages>(
        *m_connection, *(*set)[base], *(*set)[base + 1], historicalDate.Seconds(), partnerId, m_pageSize));
}

IStatisticsHistoryPersistency::PluginHistoryEnumerator
StatisticsHistoryPersistencySql::EnumerateBackupPluginStatisticsHistoryOrderedByTokenAndTimestampDesc(
    UnixTime historicalDate, int32_t dataSource, const OptionalValue<int32_t>& partnerId) {
    // The two variants differ only in the partner condition on ?103; each is built once, on the
    // first call.
    static const auto make = [](bool byPartner) {
        const std::string& table = PluginStatisticsHistoryTableName();
        SelectStatement<PluginStatisticsHistoryRecord> s(PluginHistoryEntryColumns, table);
        db::ConditionNodePtr condition = MakeAndCondition(
            MakeAndCondition(BackupRowsOnly(),
                             PluginHistoryCondition("HistoricalDate", db::FieldType::Time, db::Equal, 101)),
            PluginHistoryCondition("Plugin", db::FieldType::Enumeration, db::Equal, 102));
        if (byPartner) {
            condition = MakeAndCondition(std::move(condition),
                                         PluginHistoryCondition("PartnerId", db::FieldType::Id, db::Equal, 103));
        }
        s.Query->SetCondition(std::move(condition));
        SetOrderByItems(*s.Query, {{table, "Token", 1}, {table, "Timestamp", 1}});
        return s;
    };
    static const auto all = make(false);
    static const auto ofPartner = make(true);
    const int64_t date = historicalDate.Seconds();
    if (partnerId.IsPresent()) {
        // The whole day's rows for the data source come from one select, not in pages. The binder
        // supplies the date, data source and partner for ?101 to ?103.
        return MakePluginStatisticsEnumerator(
            RunSelect(*m_connection, ofPartner,
                      BoundValuesBinder<int64_t, int32_t, int32_t>(date, dataSource, partnerId.Value())));
    }
    return MakePluginStatisticsEnumerator(
        RunSelect(*m_connection, all, BoundValuesBinder<int64_t, int32_t>(date, dataSource)));
}

UnixTime StatisticsHistoryPersistencySql::GetClosestStatisticsHistoricalDate(UnixTime date) {
    static const auto statement = [] {
        const std::string& table = CommonStatisticsHistoryTableName();
        SelectStatement<UnixTime> s(HistoricalDateColumn, table);
        // There is no token or mode filter, so the result is the latest date at or before the
        // given time for which any common row exists.
        s.Query->SetCondition(CommonHistoryCondition("HistoricalDate", db::FieldType::Time, db::LessOrEqual, 101));
        SetOrderByItems(*s.Query, {{table, "HistoricalDate", 1}});
        s.Query->SetLimit(1, true);
        return s;
    }();
    const int64_t seconds = date.Seconds();
    const std::optional<UnixTime> found =
        SelectFirstRow(*m_connection, statement, BoundValuesBinder<int64_t>(seconds));
    // With no such row the epoch is returned. For example, with rows on the 10th and 12th, asking
    // for the 11th gives the 10th, and asking for the 9th gives the epoch.
    return found ? *found : UnixTime::Epoch();
}

void StatisticsHistoryPersistencySql::InsertCommonStatisticsHistoryRecords(
    std::span<const CommonStatisticsHistoryRecord> rows) {
    // The 100 only needs to differ from 1 to select the bulk statement.
    InsertHistoryBatch(*m_connection, CommonHistoryInsert(100), CommonHistoryInsert(1), rows);
}

void StatisticsHistoryPersistencySql::InsertPluginStatisticsHistoryRecords(
    std::span<const PluginStatisticsHistoryRecord> rows) {
    InsertHistoryBatch(*m_connection, PluginHistoryInsert(100), PluginHistoryInsert(1), rows);
}
