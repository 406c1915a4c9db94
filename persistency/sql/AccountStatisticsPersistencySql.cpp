/*
 * Keeps usage statistics in two tables: a common table keyed by token and installation id, and a
 * plugin table that adds statistics type and plugin to that key. Column functions choose which
 * columns each statement reads or writes. A lookup picks one of four prebuilt statements according
 * to which of its bookkeeping and values out-pointers are non-null, so it fetches only the columns
 * it needs. An update finds the existing row, lays the caller's defined cells over the stored ones
 * within a field range and writes the row back by Id; when no row exists it applies defaults and
 * inserts one. Every statement is a function-local static built on first use and run on the
 * borrowed connection.
 */
#include "persistency/sql/AccountStatisticsPersistencySql.h"

#include <array>

#include "core/logging/AssertionHook.h"
#include "model/StatisticsFields.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"
#include "persistency/sql/StatisticsColumnSets.h"
#include "persistency/sql/StatisticsHistoryRows.h"

namespace {

// Common statistics occupy fields [0, 77) and plugin statistics [77, 957); the literal 77 in the
// plugin code marks that same boundary.
constexpr int32_t kCurrentFieldsEnd = 77;
constexpr int32_t kPluginFieldsEnd = 957;

// A common key lookup: the row's id with the parts the caller asked for.
struct CommonStatisticsLookupRow {
    // Every lookup column set starts with Id, so Id is always read; Row receives only the parts
    // that its column set visits.
    int32_t Id = 0;
    CommonStatisticsRecord Row;
};

void CommonIdColumn(EntityColumnVisitor& visitor, CommonStatisticsLookupRow& row) { visitor.Visit("Id", row.Id); }

// Holds the common table's bookkeeping columns: timestamp, partner and flags. The plugin
// bookkeeping set below has no flags.
void CommonBookkeepingColumns(EntityColumnVisitor& visitor, CommonStatisticsRecord& row) {
    VisitHistoryTime(visitor, "Timestamp", row.Bookkeeping.Timestamp);
    visitor.Visit("PartnerId", row.Bookkeeping.PartnerId);
    VisitHistoryFlags(visitor, row.Bookkeeping.Flags);
}

void CommonIdBookkeepingColumns(EntityColumnVisitor& visitor, CommonStatisticsLookupRow& row) {
    CommonIdColumn(visitor, row);
    CommonBookkeepingColumns(visitor, row.Row);
}

void CommonIdValuesColumns(EntityColumnVisitor& visitor, CommonStatisticsLookupRow& row) {
    CommonIdColumn(visitor, row);
    VisitCommonStatisticsColumns(visitor, row.Row.Values);
}

// Used when a caller wants both bookkeeping and values.
void CommonIdFullColumns(EntityColumnVisitor& visitor, CommonStatisticsLookupRow& row) {
    CommonIdColumn(visitor, row);
    CommonHistoryLookupColumns(visitor, row.Row);
}

// A plugin lookup reads the 18 values in column order; the caller's
// arguments say which data source and kind they belong to.
struct PluginCellsRow {
    // Cells[i] holds the value of PluginStatisticsColumns()[i], so both this row and CellsToValues
    // rely on that column order.
    int32_t Id = 0;
    StatisticsBookkeeping Bookkeeping;
    std::array<Variant, 18> Cells;
};

// Visits each plugin column by name into the cell at the same index.
void PluginCellsColumns(EntityColumnVisitor& visitor, PluginCellsRow& row) {
    const auto& columns = PluginStatisticsColumns();
    for (size_t i = 0; i < columns.size(); ++i) VisitStatisticsValue(visitor, columns[i].Name, row.Cells[i]);
}

// Holds timestamp and partner only; the plugin table's flags are neither read nor updated here,
// and they are written only on insert.
void PluginBookkeepingColumns(EntityColumnVisitor& visitor, PluginCellsRow& row) {
    VisitHistoryTime(visitor, "Timestamp", row.Bookkeeping.Timestamp);
    visitor.Visit("PartnerId", row.Bookkeeping.PartnerId);
}

void PluginBookkeepingAndCellsColumns(EntityColumnVisitor& visitor, PluginCellsRow& row) {
    PluginBookkeepingColumns(visitor, row);
    PluginCellsColumns(visitor, row);
}

void PluginIdColumn(EntityColumnVisitor& visitor, PluginCellsRow& row) { visitor.Visit("Id", row.Id); }

void PluginIdBookkeepingColumns(EntityColumnVisitor& visitor, PluginCellsRow& row) {
    PluginIdColumn(visitor, row);
    PluginBookkeepingColumns(visitor, row);
}

void PluginIdCellsColumns(EntityColumnVisitor& visitor, PluginCellsRow& row) {
    PluginIdColumn(visitor, row);
    PluginCellsColumns(visitor, row);
}

void PluginIdFullColumns(EntityColumnVisitor& visitor, PluginCellsRow& row) {
    PluginIdColumn(visitor, row);
    PluginBookkeepingAndCellsColumns(visitor, row);
}

// Moves each cell into the field slot named by its column, through a view of `values` for this
// plugin and restore layout. For example, Cells[0] lands at view.At(columns[0].Slot).
void CellsToValues(const PluginCellsRow& row, StatisticsValues& values, int32_t plugin, bool restore) {
    PluginStatisticsView view(values, plugin, restore);
    const auto& columns = PluginStatisticsColumns();
    for (size_t i = 0; i < columns.size(); ++i) view.At(columns[i].Slot) = row.Cells[i];
}

// The inverse of CellsToValues: it fills all 18 cells from the view, defined or not.
void ValuesToCells(StatisticsValues& values, int32_t plugin, bool restore, PluginCellsRow& row) {
    PluginStatisticsView view(values, plugin, restore);
    const auto& columns = PluginStatisticsColumns();
    for (size_t i = 0; i < columns.size(); ++i) row.Cells[i] = view.At(columns[i].Slot);
}

void StatisticsPartnerIdColumn(EntityColumnVisitor& visitor, int32_t& partnerId) {
    visitor.Visit("PartnerId", partnerId);
}

void StatisticsFlagsColumn(EntityColumnVisitor& visitor, uint32_t& flags) { VisitHistoryFlags(visitor, flags); }

// The defined cells of [first, end) overwrite the target's; the others stay.
void CopyDefinedStatistics(const StatisticsValues& from, StatisticsValues& to, int32_t first, int32_t end) {
    // Field numbers are absolute. If `from` defines field 5 and `to` holds fields 5 and 6, then
    // afterwards field 5 comes from `from` and field 6 is unchanged.
    auto cells = from.Enumerate(first, end);
    int32_t field = 0;
    Variant value;
    while (cells->Next(field, value)) to.At(field) = value;
}

db::ConditionNodePtr CommonStatisticsIs(const char* column, db::FieldType type, int32_t placeholder) {
    return MakeEqualCondition(CommonStatisticsTableName(), column, type, placeholder);
}

db::ConditionNodePtr PluginStatisticsIs(const char* column, db::FieldType type, int32_t placeholder) {
    return MakeEqualCondition(PluginStatisticsTableName(), column, type, placeholder);
}

// Token binds placeholder 101 and installation id binds 102, so every binder passes the values in
// that order.
db::ConditionNodePtr CommonKey() {
    return MakeAndCondition(CommonStatisticsIs("Token", db::FieldType::Text, 101),
                            CommonStatisticsIs("InstallationId", db::FieldType::Text, 102));
}

// Adds statistics type as placeholder 103; FindPluginStatistics extends this key with Plugin as
// 104.
db::ConditionNodePtr PluginKind() {
    return MakeAndCondition(MakeAndCondition(PluginStatisticsIs("Token", db::FieldType::Text, 101),
                                             PluginStatisticsIs("InstallationId", db::FieldType::Text, 102)),
                            PluginStatisticsIs("StatisticsType", db::FieldType::Enumeration, 103));
}

template <typename R>
SelectStatement<R> LookupOf(ColumnFunction<R> columns, const std::string& table, db::ConditionNodePtr condition) {
    SelectStatement<R> s(columns, table);
    s.Query->SetCondition(std::move(condition));
    // Each lookup is limited to one row, so a key that matches several rows still yields a single
    // row.
    s.Query->SetLimit(1, true);
    return s;
}

template <typename R>
UpdateStatement<R> StatisticsUpdate(ColumnFunction<R> columns, const std::string& table, db::ConditionNodePtr condition) {
    // Built with NoRowCheck, so an update that matches no row is not checked.
    UpdateStatement<R> s(NoRowCheck, columns, table);
    s.Query->SetCondition(std::move(condition));
    return s;
}

// Matches on token alone, so one delete removes that token's rows for every installation, type and
// plugin.
DeleteStatement StatisticsDelete(const std::string& table) {
    DeleteStatement s(NoRowCheck, table);
    s.Query->SetCondition(MakeEqualCondition(table, "Token", db::FieldType::Text, 101));
    return s;
}

void CheckExistingId(const ExistingRow& row) {
    // A found row with an id below 1 goes to AssertionHook; a lookup that finds nothing is not
    // checked.
    if (row.Found && row.ExistingId < 1) AssertionHook(__FILE__, __LINE__, "existingId > 0");
}

}  // namespace

AccountStatisticsPersistencySql::AccountStatisticsPersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

IAccountStatisticsPersistency::CommonEnumerator AccountStatisticsPersistencySql::EnumerateCommonStatistics() {
    static const auto statement = [] {
        SelectStatement<CommonStatisticsRecord> s(CommonHistoryEntryColumns, CommonStatisticsTableName());
        // Ordered by token, then installation id, so the enumerator sees each token's rows
        // together.
        SetOrderByItems(*s.Query,
                        {{CommonStatisticsTableName(), "Token", 0}, {CommonStatisticsTableName(), "InstallationId", 0}});
        return s;
    }();
    return MakeCommonStatisticsEnumerator(RunSelect(*m_connection, statement, *MakeNoValueNode()));
}

namespace {

void OrderPluginRows(db::SelectQuery& query) {
    const std::string& table = PluginStatisticsTableName();
    // Adds statistics type and plugin to the order, so the rows of one installation and kind come
    // out together.
    SetOrderByItems(query,
                    {{table, "Token", 0}, {table, "InstallationId", 0}, {table, "StatisticsType", 0}, {table, "Plugin", 0}});
}

}  // namespace

IAccountStatisticsPersistency::PluginEnumerator AccountStatisticsPersistencySql::EnumeratePluginStatistics() {
    static const auto statement = [] {
        SelectStatement<PluginStatisticsRecord> s(PluginHistoryEntryColumns, PluginStatisticsTableName());
        OrderPluginRows(*s.Query);
        return s;
    }();
    return MakePluginStatisticsEnumerator(RunSelect(*m_connection, statement, *MakeNoValueNode()));
}

IAccountStatisticsPersistency::PluginEnumerator AccountStatisticsPersistencySql::EnumeratePluginStatisticsOfInstallation(
    const std::string& token, const std::string& installationId, int32_t statisticsType) {
    static const auto statement = [] {
        SelectStatement<PluginStatisticsRecord> s(PluginHistoryEntryColumns, PluginStatisticsTableName());
        s.Query->SetCondition(PluginKind());
        OrderPluginRows(*s.Query);
        return s;
    }();
    // The binder fills placeholders 101 to 103 from token, installation id and statistics type, in
    // PluginKind's order.
    return MakePluginStatisticsEnumerator(
        RunSelect(*m_connection, statement,
                  BoundValuesBinder<std::string, std::string, int32_t>(token, installationId, statisticsType)));
}

void AccountStatisticsPersistencySql::ModifyAccountPartnerId(const std::string& token, int32_t partnerId) {
    static const auto plugin = StatisticsUpdate<int32_t>(StatisticsPartnerIdColumn, PluginStatisticsTableName(),
                                                         PluginStatisticsIs("Token", db::FieldType::Text, 101));
    static const auto common = StatisticsUpdate<int32_t>(StatisticsPartnerIdColumn, CommonStatisticsTableName(),
                                                         CommonStatisticsIs("Token", db::FieldType::Text, 101));
    // The plugin table and the common table are updated by two separate statements. A token with
    // no rows changes nothing in either table.
    RunUpdate(*m_connection, plugin, *MakeStringValueNode(token), partnerId);
    RunUpdate(*m_connection, common, *MakeStringValueNode(token), partnerId);
}

void AccountStatisticsPersistencySql::ModifyAccountFlags(const std::string& token, uint32_t flags) {
    // Flags exist only in the common table's bookkeeping, so only that table is updated.
    static const auto statement = StatisticsUpdate<uint32_t>(StatisticsFlagsColumn, CommonStatisticsTableName(),
                                                             CommonStatisticsIs("Token", db::FieldType::Text, 101));
    RunUpdate(*m_connection, statement, *MakeStringValueNode(token), flags);
}

// Ignores both of its arguments and changes nothing.
void AccountStatisticsPersistencySql::ModifyRemovedAccountCommonStatistics(const std::string&,
                                                                           const StatisticsValues&) {}

ExistingRow AccountStatisticsPersistencySql::FindCommonStatistics(const std::string& token,
                                                                  const std::string& installationId,
                                                                  StatisticsBookkeeping* bookkeeping,
                                                                  StatisticsValues* values) {
    static const auto full = LookupOf<CommonStatisticsLookupRow>(CommonIdFullColumns, CommonStatisticsTableName(), CommonKey());
    static const auto withBookkeeping =
        LookupOf<CommonStatisticsLookupRow>(CommonIdBookkeepingColumns, CommonStatisticsTableName(), CommonKey());
    static const auto withValues =
        LookupOf<CommonStatisticsLookupRow>(CommonIdValuesColumns, CommonStatisticsTableName(), CommonKey());
    static const auto idOnly = LookupOf<CommonStatisticsLookupRow>(CommonIdColumn, CommonStatisticsTableName(), CommonKey());
    // Both pointers set selects full, bookkeeping only selects withBookkeeping, values only
    // selects withValues, and neither selects idOnly, a plain existence check such as
    // GetCommonStatistics makes when both pointers are null.
    const auto& statement = bookkeeping != nullptr ? (values != nullptr ? full : withBookkeeping)
                                                   : (values != nullptr ? withValues : idOnly);
    const std::optional<CommonStatisticsLookupRow> row = SelectFirstRow(
        *m_connection, statement, BoundValuesBinder<std::string, std::string>(token, installationId));
    // Returned as default-constructed when no row matches; the outputs are then left untouched.
    ExistingRow result;
    if (!row) return result;
    result = {row->Id, true};
    CheckExistingId(result);
    if (bookkeeping != nullptr) *bookkeeping = row->Row.Bookkeeping;
    if (values != nullptr) {
        CopyCommonStatisticsCells(row->Row.Values, *values);
        if (bookkeeping != nullptr) {
            // The TimeStamp field is set only when bookkeeping was read, because the withValues
            // statement does not select Timestamp.
            values->At(StatisticsField::TimeStamp) = Variant(row->Row.Bookkeeping.Timestamp.Seconds());
        }
    }
    return result;
}

bool AccountStatisticsPersistencySql::GetCommonStatistics(const std::string& token, const std::string& installationId,
                                                          StatisticsBookkeeping* bookkeeping,
                                                          StatisticsValues* values) {
    return FindCommonStatistics(token, installationId, bookkeeping, values).Found;
}

void AccountStatisticsPersistencySql::UpdateCommonStatistics(const std::string& token,
                                                             const std::string& installationId,
                                                             const StatisticsBookkeeping& bookkeeping,
                                                             const StatisticsValues& values,
                                                             StatisticsBookkeeping* oldBookkeeping,
                                                             StatisticsValues* oldValues) {
    static const auto update = StatisticsUpdate<CommonStatisticsRecord>(
        CommonHistoryEntryColumns, CommonStatisticsTableName(), CommonStatisticsIs("Id", db::FieldType::Id, 101));
    static const InsertStatement<CommonStatisticsRecord> insert(CommonHistoryEntryColumns, db::InsertMode::Insert,
                                                                CommonStatisticsTableName());
    StatisticsBookkeeping stored;
    CommonStatisticsRecord row;
    // Reads the stored bookkeeping and the stored cells straight into `row`, which then becomes
    // the merge target.
    ExistingRow existing = FindCommonStatistics(token, installationId, &stored, &row.Values);
    if (!existing.Found && !installationId.empty()) {
        // A row kept under the empty installation id is taken over. For example, after a report
        // for "" and then a report for "A", the "" row is found here and the update below rewrites
        // its InstallationId to "A".
        existing = FindCommonStatistics(token, std::string(), &stored, &row.Values);
    }
    row.Token = token;
    row.InstallationId = installationId;
    row.Bookkeeping = bookkeeping;
    if (existing.Found) {
        if (oldBookkeeping != nullptr) *oldBookkeeping = stored;
        // Runs before the merge on the next line, so `oldValues` receives the stored cells and not
        // the caller's new ones.
        if (oldValues != nullptr) CopyDefinedStatistics(row.Values, *oldValues, 0, kCurrentFieldsEnd);
        // Undefined cells of `values` keep their stored values; defined ones replace them.
        CopyDefinedStatistics(values, row.Values, 0, kCurrentFieldsEnd);
        const OptionalValue<int32_t> id(existing.ExistingId);
        // The update writes every history-entry column, token and installation id included, to the
        // row found by Id.
        RunUpdate(*m_connection, update, *MakeOptionalValueNode(id), row);
        return;
    }
    // On insert, only the caller's defined cells are copied before ApplyCommonStatisticsDefaults
    // runs, and `oldBookkeeping` and `oldValues` stay untouched.
    CopyDefinedStatistics(values, row.Values, 0, kCurrentFieldsEnd);
    ApplyCommonStatisticsDefaults(row.Values);
    // Two first reports of one installation at once: the second insert
    // meets the unique key, and its exception reaches the caller.
    RunInsert(*m_connection, insert, row);
}

bool AccountStatisticsPersistencySql::GetLatestCommonStatistics(const std::string& token,
                                                                StatisticsBookkeeping& bookkeeping,
                                                                StatisticsValues* values) {
    // Builds one query shape for two column sets. InstallationMode is compared with the constant
    // 0, not a placeholder, so only the token is bound. The timestamp ordering and the one-row
    // limit return just the row that the ordering puts first.
    static const auto make = [](ColumnFunction<CommonStatisticsRecord> columns) {
        const std::string& table = CommonStatisticsTableName();
        SelectStatement<CommonStatisticsRecord> s(columns, table);
        s.Query->SetCondition(
            MakeAndCondition(CommonStatisticsIs("Token", db::FieldType::Text, 101),
                             MakeColumnValueCondition(db::Equal, table, "InstallationMode", db::FieldType::Enumeration, 0)));
        SetOrderByItems(*s.Query, {{table, "Timestamp", 1}});
        s.Query->SetLimit(1, true);
        return s;
    };
    static const auto bookkeepingOnly = make(CommonBookkeepingColumns);
    static const auto withValues = make(CommonHistoryLookupColumns);
    const std::optional<CommonStatisticsRecord> row =
        SelectFirstRow(*m_connection, values != nullptr ? withValues : bookkeepingOnly, *MakeStringValueNode(token));
    if (!row) return false;
    bookkeeping = row->Bookkeeping;
    if (values != nullptr) {
        CopyCommonStatisticsCells(row->Values, *values);
        values->At(StatisticsField::TimeStamp) = Variant(row->Bookkeeping.Timestamp.Seconds());
    }
    return true;
}

ExistingRow AccountStatisticsPersistencySql::FindPluginStatistics(const std::string& token,
                                                                  const std::string& installationId,
                                                                  int32_t statisticsType, int32_t plugin,
                                                                  StatisticsBookkeeping* bookkeeping,
                                                                  StatisticsValues* values) {
    // Each call builds a fresh condition tree, because LookupOf moves its condition into the
    // statement it builds and each of the four statements needs its own.
    static const auto key = [] {
        return MakeAndCondition(PluginKind(), PluginStatisticsIs("Plugin", db::FieldType::Enumeration, 104));
    };
    static const auto full = LookupOf<PluginCellsRow>(PluginIdFullColumns, PluginStatisticsTableName(), key());
    static const auto withBookkeeping =
        LookupOf<PluginCellsRow>(PluginIdBookkeepingColumns, PluginStatisticsTableName(), key());
    static const auto withValues = LookupOf<PluginCellsRow>(PluginIdCellsColumns, PluginStatisticsTableName(), key());
    static const auto idOnly = LookupOf<PluginCellsRow>(PluginIdColumn, PluginStatisticsTableName(), key());
    const auto& statement = bookkeeping != nullptr ? (values != nullptr ? full : withBookkeeping)
                                                   : (values != nullptr ? withValues : idOnly);
    // The binder fills placeholders 101 to 104 with token, installation id, statistics type and
    // plugin.
    const std::optional<PluginCellsRow> row = SelectFirstRow(
        *m_connection, statement,
        BoundValuesBinder<std::string, std::string, int32_t, int32_t>(token, installationId, statisticsType, plugin));
    ExistingRow result;
    if (!row) return result;
    result = {row->Id, true};
    CheckExistingId(result);
    if (bookkeeping != nullptr) {
        // Only timestamp and partner are copied; the caller's Flags keep whatever they held.
        bookkeeping->Timestamp = row->Bookkeeping.Timestamp;
        bookkeeping->PartnerId = row->Bookkeeping.PartnerId;
    }
    // Statistics type 2 is passed to CellsToValues as `restore`, which selects the view's layout.
    if (values != nullptr) CellsToValues(*row, *values, plugin, statisticsType == 2);
    return result;
}

void AccountStatisticsPersistencySql::UpdatePluginStatistics(const std::string& token,
                                                             const std::string& installationId,
                                                             int32_t statisticsType,
                                                             const StatisticsBookkeeping& bookkeeping,
                                                             const PluginValues& values,
                                                             StatisticsBookkeeping* oldBookkeeping,
                                                             PluginValues* oldValues) {
    static const auto update = StatisticsUpdate<PluginCellsRow>(
        PluginBookkeepingAndCellsColumns, PluginStatisticsTableName(), PluginStatisticsIs("Id", db::FieldType::Id, 101));
    static const InsertStatement<PluginStatisticsRecord> insert(PluginHistoryEntryColumns, db::InsertMode::Insert,
                                                                PluginStatisticsTableName());
    const bool restore = statisticsType == 2;
    // Each plugin in `values` gets its own lookup and then either an update or an insert; nothing
    // ties one plugin's statements to the next.
    for (const auto& [plugin, pluginValues] : values) {
        StatisticsBookkeeping stored;
        StatisticsValues merged;
        const ExistingRow existing =
            FindPluginStatistics(token, installationId, statisticsType, plugin, &stored, &merged);
        if (existing.Found) {
            // Overwritten for each plugin that is found, so after the loop it holds the stored
            // bookkeeping of the last plugin found.
            if (oldBookkeeping != nullptr) *oldBookkeeping = stored;
            if (oldValues != nullptr) CopyDefinedStatistics(merged, (*oldValues)[plugin], 77, kPluginFieldsEnd);
            CopyDefinedStatistics(pluginValues, merged, 77, kPluginFieldsEnd);
            PluginCellsRow row;
            row.Bookkeeping = bookkeeping;
            // All 18 cells are written back: the stored cells with the caller's defined cells laid
            // over them.
            ValuesToCells(merged, plugin, restore, row);
            const OptionalValue<int32_t> id(existing.ExistingId);
            RunUpdate(*m_connection, update, *MakeOptionalValueNode(id), row);
            continue;
        }
        PluginStatisticsRecord row;
        CopyDefinedStatistics(pluginValues, row.Values, 77, kPluginFieldsEnd);
        ApplyPluginStatisticsDefaults(row.Values, plugin, restore);
        row.Token = token;
        row.InstallationId = installationId;
        row.StatisticsType = statisticsType;
        row.Plugin = plugin;
        row.Bookkeeping = bookkeeping;
        // Inserted plugin rows always start with flags 0, whatever flags the caller passed.
        row.Bookkeeping.Flags = 0;
        RunInsert(*m_connection, insert, row);
    }
}

bool AccountStatisticsPersistencySql::GetLatestPluginStatistics(const std::string& token, int32_t dataSource,
                                                                StatisticsBookkeeping& bookkeeping,
                                                                StatisticsValues& values) {
    static const auto statement = [] {
        const std::string& table = PluginStatisticsTableName();
        SelectStatement<PluginCellsRow> s(PluginBookkeepingAndCellsColumns, table);
        // Statistics type is fixed at the constant 1 and `dataSource` binds placeholder 102 as the
        // plugin, which is why CellsToValues below is called with restore false.
        s.Query->SetCondition(MakeAndCondition(
            MakeAndCondition(PluginStatisticsIs("Token", db::FieldType::Text, 101),
                             MakeColumnValueCondition(db::Equal, table, "StatisticsType", db::FieldType::Enumeration, 1)),
            PluginStatisticsIs("Plugin", db::FieldType::Enumeration, 102)));
        SetOrderByItems(*s.Query, {{table, "Timestamp", 1}});
        s.Query->SetLimit(1, true);
        return s;
    }();
    const std::optional<PluginCellsRow> row =
        SelectFirstRow(*m_connection, statement, BoundValuesBinder<std::string, int32_t>(token, dataSource));
    if (!row) return false;
    bookkeeping.Timestamp = row->Bookkeeping.Timestamp;
    bookkeeping.PartnerId = row->Bookkeeping.PartnerId;
    CellsToValues(*row, values, dataSource, false);
    return true;
}

bool AccountStatisticsPersistencySql::GetPluginStatistics(const std::string& token, const std::string& installationId,
                                                          int32_t dataSource, StatisticsBookkeeping& bookkeeping,
                                                          StatisticsValues& values) {
    // Both lookups always run and write into the same outputs. The type 1 lookup runs second, so
    // where both rows exist its bookkeeping replaces the type 2 bookkeeping and its cells are
    // written last.
    const bool restore = FindPluginStatistics(token, installationId, 2, dataSource, &bookkeeping, &values).Found;
    const bool backup = FindPluginStatistics(token, installationId, 1, dataSource, &bookkeeping, &values).Found;
    return restore || backup;
}

void AccountStatisticsPersistencySql::RemoveAccountStatistics(const std::string& token) {
    static const DeleteStatement plugin = StatisticsDelete(PluginStatisticsTableName());
    static const DeleteStatement common = StatisticsDelete(CommonStatisticsTableName());
    // Plugin rows are deleted before common rows, and the two deletes run as separate statements.
    RunDelete(*m_connection, plugin, *MakeStringValueNode(token));
    RunDelete(*m_connection, common, *MakeStringValueNode(token));
}

void AccountStatisticsPersistencySql::AddCommonStatisticsBulk(std::span<const CommonStatisticsRecord> records) {
    // The statement is built for BulkInsertCollectionSize rows per execution, and the same holds
    // for the plugin bulk insert below.
    static const InsertStatement<CommonStatisticsRecord> statement(
        CommonHistoryEntryColumns, db::InsertMode::Insert, CommonStatisticsTableName(),
        static_cast<int32_t>(BulkInsertCollectionSize));
    BulkInsert(*m_connection, statement, "AccountStatisticsPersistencySql", records);
}

void AccountStatisticsPersistencySql::AddPluginStatisticsBulk(std::span<const PluginStatisticsRecord> records) {
    static const InsertStatement<PluginStatisticsRecord> statement(
        PluginHistoryEntryColumns, db::InsertMode::Insert, PluginStatisticsTableName(),
        static_cast<int32_t>(BulkInsertCollectionSize));
    BulkInsert(*m_connection, statement, "AccountStatisticsPersistencySql", records);
}
