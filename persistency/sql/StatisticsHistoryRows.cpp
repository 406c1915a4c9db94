/*
 * Maps statistics-history rows to and from database columns and turns row iterators into
 * statistics enumerators. Each column function hands an EntityColumnVisitor one column at a time,
 * through a reader for result sets and a binder for statements, so one column order serves both
 * reads and writes. The two enumerator classes wrap a forward iterator of records. Next copies a
 * row's key and bookkeeping out and keeps its values for ReadValues. A skip request makes the next
 * Next discard consecutive rows of the skipped key.
 */
#include "persistency/sql/StatisticsHistoryRows.h"

#include "db/DbExceptions.h"
#include "db/ResultSet.h"
#include "db/Statement.h"
#include "persistency/schema/ColumnFunctions.h"
#include "model/StatisticsFields.h"
#include "persistency/sql/StatisticsColumnSets.h"

void VisitHistoryTime(EntityColumnVisitor& visitor, const char* column, UnixTime& time) {
    visitor.VisitWith(
        column,
        [&](int32_t n, const db::ResultSet& rows) {
            // A NULL time column reads as 0 seconds rather than failing, so an empty cell becomes
            // the epoch.
            const OptionalValue<int64_t> raw = rows.GetInt64(n);
            time = UnixTime::FromSeconds(raw.IsPresent() ? raw.Value() : 0);
        },
        [&](int32_t n, db::Statement& statement) { statement.SetInt64(n, time.Seconds()); });
}

void VisitHistoryFlags(EntityColumnVisitor& visitor, uint32_t& flags) {
    visitor.VisitWith(
        "Flags",
        [&](int32_t n, const db::ResultSet& rows) {
            const OptionalValue<int64_t> raw = rows.GetInt64(n);
            if (!raw.IsPresent()) throw db::NullValueException("");
            // Only bits 0 to 2 survive a read, for example a stored 13 comes back as 5, while
            // writes bind every bit of flags.
            flags = static_cast<uint32_t>(raw.Value() & 7);
        },
        [&](int32_t n, db::Statement& statement) { statement.SetInt64(n, static_cast<int64_t>(flags)); });
}

namespace {

void VisitCommonBookkeeping(EntityColumnVisitor& visitor, CommonStatisticsHistoryRecord& row) {
    VisitHistoryTime(visitor, "Timestamp", row.Bookkeeping.Timestamp);
    visitor.Visit("PartnerId", row.Bookkeeping.PartnerId);
    VisitHistoryFlags(visitor, row.Bookkeeping.Flags);
    VisitCommonStatisticsColumns(visitor, row.Values);
}

// Plugin and type come before the values, so in read mode the view points
// at the cells of the row's own data source and kind.
void VisitPluginTail(EntityColumnVisitor& visitor, PluginStatisticsHistoryRecord& row) {
    visitor.Visit("Plugin", row.Plugin);
    visitor.Visit("StatisticsType", row.StatisticsType);
    VisitHistoryTime(visitor, "Timestamp", row.Bookkeeping.Timestamp);
    visitor.Visit("PartnerId", row.Bookkeeping.PartnerId);
    // The view is built after Plugin and StatisticsType have been visited, so in read mode it
    // already sees this row's data source, and type 2 selects the restore side.
    PluginStatisticsView view(row.Values, row.Plugin, row.StatisticsType == 2);
    VisitPluginStatisticsColumns(visitor, view);
}

}  // namespace

namespace {

// The day's common entries, newest first within a token.
class CommonHistoryEntries : public ICommonStatisticsHistoryEnumerator {
public:
    explicit CommonHistoryEntries(std::unique_ptr<IForwardIterator<CommonStatisticsHistoryRecord>> rows)
        : m_rows(std::move(rows)) {}

    bool Next(std::string& token, std::string& installationId, StatisticsBookkeeping& bookkeeping) override {
        // A fresh record for each call, so no field of an earlier row leaks into this one.
        CommonStatisticsHistoryRecord row;
        do {
            if (!m_rows->Next(row)) return false;
        } while (m_skipping && row.Token == m_skippedToken);
        // A skip lasts only until one row passes, so a later row carrying the skipped token is
        // returned again.
        m_skipping = false;
        token = row.Token;
        installationId = row.InstallationId;
        bookkeeping = row.Bookkeeping;
        m_values = std::move(row.Values);
        // The time stamp is written into the values as whole seconds, so ReadValues returns it
        // alongside the stored statistics.
        m_values.At(StatisticsField::TimeStamp) = Variant(row.Bookkeeping.Timestamp.Seconds());
        return true;
    }
    void ReadValues(StatisticsValues& values) override {
        // The address check guards against copying m_values onto itself.
        if (&values != &m_values) values = m_values;
    }
    void SkipToken(const std::string& token) override {
        m_skipping = true;
        m_skippedToken = token;
    }

private:
    std::unique_ptr<IForwardIterator<CommonStatisticsHistoryRecord>> m_rows;
    StatisticsValues m_values;
    bool m_skipping = false;
    std::string m_skippedToken;
};

class PluginHistoryEntries : public IPluginStatisticsHistoryEnumerator {
public:
    explicit PluginHistoryEntries(std::unique_ptr<IForwardIterator<PluginStatisticsHistoryRecord>> rows)
        : m_rows(std::move(rows)) {}

    bool Next(std::string& token, std::string& installationId, int32_t& statisticsType, int32_t& dataSource,
              StatisticsBookkeeping& bookkeeping) override {
        PluginStatisticsHistoryRecord row;
        do {
            if (!m_rows->Next(row)) return false;
        } while (m_skipping && row.Token == m_skippedToken && row.Plugin == m_skippedDataSource);
        m_skipping = false;
        token = row.Token;
        installationId = row.InstallationId;
        statisticsType = row.StatisticsType;
        dataSource = row.Plugin;
        // Only the time stamp and partner are assigned; the caller's other bookkeeping fields,
        // flags included, keep what they held, because plugin rows carry no flags column.
        bookkeeping.Timestamp = row.Bookkeeping.Timestamp;
        bookkeeping.PartnerId = row.Bookkeeping.PartnerId;
        m_values = std::move(row.Values);
        return true;
    }
    void ReadValues(StatisticsValues& values) override {
        if (&values != &m_values) values = m_values;
    }
    void SkipDataSource(const std::string& token, int32_t dataSource) override {
        m_skipping = true;
        m_skippedToken = token;
        m_skippedDataSource = dataSource;
    }

private:
    std::unique_ptr<IForwardIterator<PluginStatisticsHistoryRecord>> m_rows;
    StatisticsValues m_values;
    bool m_skipping = false;
    std::string m_skippedToken;
    int32_t m_skippedDataSource = 0;
};

}  // namespace

std::unique_ptr<ICommonStatisticsHistoryEnumerator> MakeCommonStatisticsEnumerator(
    std::unique_ptr<IForwardIterator<CommonStatisticsHistoryRecord>> rows) {
    return std::make_unique<CommonHistoryEntries>(std::move(rows));
}

std::unique_ptr<IPluginStatisticsHistoryEnumerator> MakePluginStatisticsEnumerator(
    std::unique_ptr<IForwardIterator<PluginStatisticsHistoryRecord>> rows) {
    return std::make_unique<PluginHistoryEntries>(std::move(rows));
}

void CommonHistoryRowColumns(EntityColumnVisitor& visitor, CommonStatisticsHistoryRecord& row) {
    // The historical date comes first so the unique key leads the column order; the entry and
    // lookup variants drop it because their queries already filter on the day.
    VisitHistoryTime(visitor, "HistoricalDate", row.HistoricalDate);
    visitor.Visit("Token", row.Token);
    visitor.Visit("InstallationId", row.InstallationId);
    VisitCommonBookkeeping(visitor, row);
}

void CommonHistoryEntryColumns(EntityColumnVisitor& visitor, CommonStatisticsHistoryRecord& row) {
    visitor.Visit("Token", row.Token);
    visitor.Visit("InstallationId", row.InstallationId);
    VisitCommonBookkeeping(visitor, row);
}

void CommonHistoryLookupColumns(EntityColumnVisitor& visitor, CommonStatisticsHistoryRecord& row) {
    VisitCommonBookkeeping(visitor, row);
}

void PluginHistoryRowColumns(EntityColumnVisitor& visitor, PluginStatisticsHistoryRecord& row) {
    VisitHistoryTime(visitor, "HistoricalDate", row.HistoricalDate);
    // The full plugin row differs from an entry only by the leading historical date.
    PluginHistoryEntryColumns(visitor, row);
}

void PluginHistoryEntryColumns(EntityColumnVisitor& visitor, PluginStatisticsHistoryRecord& row) {
    visitor.Visit("Token", row.Token);
    visitor.Visit("InstallationId", row.InstallationId);
    VisitPluginTail(visitor, row);
}
