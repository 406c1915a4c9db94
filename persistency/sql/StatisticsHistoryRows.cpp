#include "persistency/sql/StatisticsHistoryRows.h"

#include "db/DbExceptions.h"
#include "db/ResultSet.h"
#include "db/Statement.h"
#include "persistency/schema/ColumnFunctions.h"
#include "persistency/sql/StatisticsColumnSets.h"

void VisitHistoryTime(EntityColumnVisitor& visitor, const char* column, UnixTime& time) {
    visitor.VisitWith(
        column,
        [&](int32_t n, const db::ResultSet& rows) {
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
    PluginStatisticsView view(row.Values, row.Plugin, row.StatisticsType == 2);
    VisitPluginStatisticsColumns(visitor, view);
}

}  // namespace

void CommonHistoryRowColumns(EntityColumnVisitor& visitor, CommonStatisticsHistoryRecord& row) {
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
    PluginHistoryEntryColumns(visitor, row);
}

void PluginHistoryEntryColumns(EntityColumnVisitor& visitor, PluginStatisticsHistoryRecord& row) {
    visitor.Visit("Token", row.Token);
    visitor.Visit("InstallationId", row.InstallationId);
    VisitPluginTail(visitor, row);
}
