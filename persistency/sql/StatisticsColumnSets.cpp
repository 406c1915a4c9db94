/*
 * Maps statistics values onto table columns and moves them between a StatisticsValues container
 * and a statement or row through an EntityColumnVisitor. Two fixed tables, each a function-local
 * static built on first use, give the column name and slot of every stored value. A common slot
 * indexes the container directly, while a per-data-source slot goes through PluginStatisticsView,
 * which turns (data source, slot, restore) into a field index. The visit and copy functions walk a
 * table in entry order, and the copy functions leave every cell not named in a table untouched.
 */
#include "persistency/sql/StatisticsColumnSets.h"

#include "db/Binders.h"
#include "model/StatisticsFields.h"

const std::array<StatisticsColumn, 38>& CommonStatisticsColumns() {
    // The entry order is the column order of every statement built from this set; slot numbers do
    // not follow it, so entries may be reordered only together with the table's columns.
    static const std::array<StatisticsColumn, 38> columns = {{
        {"UsedStorage", 14},
        {"TotalCabinetsCount", 27},
        {"CabStorageEfficiency", 26},
        {"EfficientCabCount_0_25", 28},
        {"EfficientCabCount_25_50", 29},
        {"EfficientCabCount_50_75", 30},
        {"ActivePlugins", 25},
        {"SimpleStatus", 33},
        {"DashboardEmail", 15},
        {"DashboardLanguage", 23},
        {"DashboardFrequency", 22},
        {"TimeZoneOffsetMinutes", 24},
        {"OsType", 32},
        {"OsVersion", 16},
        {"ClientVersion", 17},
        {"MachineName", 18},
        {"IpAddress", 19},
        {"ExternalIpAddress", 20},
        {"MacAddress", 21},
        {"LocalMirraneEnabled", 35},
        {"ServerSyncStatus", 36},
        {"LocalMirraneSyncStatus", 37},
        {"TotalArchivedSize", 38},
        {"RetentionUnits", 39},
        {"ActivityDescription", 40},
        {"MachineManufacturer", 44},
        {"MachineModel", 45},
        {"InstallationMode", 47},
        {"RestoreDashboardEmail", 48},
        {"RestoreDashboardLanguage", 50},
        {"RestoreDashboardFrequency", 49},
        {"StandbyImageEnabled", 51},
        {"StandbyImageStatus", 52},
        {"ProfileId", 54},
        {"ProfileVersion", 55},
        {"HyperVVirtualMachineCount", 41},
        {"EsxVirtualMachineCount", 42},
        {"EncryptionStatus", 43},
    }};
    return columns;
}

const std::array<StatisticsColumn, 18>& PluginStatisticsColumns() {
    static const std::array<StatisticsColumn, 18> columns = {{
        {"LastSessionStatus", 0},
        {"LastSessionSelectedCount", 1},
        {"LastSessionProcessedCount", 2},
        {"LastSessionErrorsCount", 6},
        {"LastSessionSelectedSize", 3},
        {"LastSessionProcessedSize", 4},
        {"LastSessionSentSize", 5},
        {"ProtectedSize", 7},
        {"ColorBar", 8},
        {"LastSuccessfulSessionTimestamp", 9},
        {"PreRecentSessionSelectedCount", 10},
        {"PreRecentSessionSelectedSize", 11},
        {"SessionDuration", 12},
        {"Retention", 14},
        {"LastSessionTimestamp", 15},
        {"LastSuccessfulSessionStatus", 16},
        {"LastCompletedSessionStatus", 17},
        {"LastCompletedSessionTimestamp", 18},
    }};
    return columns;
}

void VisitStatisticsValue(EntityColumnVisitor& visitor, const char* column, Variant& cell) {
    // Both lambdas capture the cell by reference: the visitor either reads a row's column n into
    // it through db::ReadVariant or binds it as parameter n through db::BindVariant.
    visitor.VisitWith(
        column, [&](int32_t n, const db::ResultSet& rows) { db::ReadVariant(n, cell, rows); },
        [&](int32_t n, db::Statement& statement) { db::BindVariant(n, cell, statement); });
}

void VisitCommonStatisticsColumns(EntityColumnVisitor& visitor, StatisticsValues& values) {
    for (const StatisticsColumn& column : CommonStatisticsColumns()) {
        VisitStatisticsValue(visitor, column.Name, values.At(column.Slot));
    }
}

Variant& PluginStatisticsView::At(int32_t slot) {
    // A data source outside 1 to 20 or a slot outside 0 to 21 maps to no field and gets the one
    // scratch cell. A read into that cell is dropped, and a bind sends whatever the scratch cell
    // last held. For example, data source 0 with slot 3 uses the scratch cell.
    if (m_dataSource < 1 || m_dataSource > 20 || slot < 0 || slot > 21) {
        return m_scratch;
    }
    return m_values->At(PluginStatisticsFieldIndex(m_dataSource, slot, m_restore));
}

void VisitPluginStatisticsColumns(EntityColumnVisitor& visitor, PluginStatisticsView& view) {
    for (const StatisticsColumn& column : PluginStatisticsColumns()) {
        VisitStatisticsValue(visitor, column.Name, view.At(column.Slot));
    }
}

void CopyCommonStatisticsCells(const StatisticsValues& from, StatisticsValues& to) {
    // A common slot is a field index in both containers, so the copy is cell for cell: slot 14 of
    // from goes into slot 14 of to.
    for (const StatisticsColumn& column : CommonStatisticsColumns()) to.At(column.Slot) = from.Get(column.Slot);
}

void CopyPluginStatisticsCells(const StatisticsValues& from, StatisticsValues& to, int32_t dataSource, bool restore) {
    // An out-of-range data source copies nothing, unlike the view, which falls back to its scratch
    // cell.
    if (dataSource < 1 || dataSource > 20) return;
    for (const StatisticsColumn& column : PluginStatisticsColumns()) {
        const int32_t field = PluginStatisticsFieldIndex(dataSource, column.Slot, restore);
        to.At(field) = from.Get(field);
    }
}
