#include "persistency/sql/StatisticsHistoryPersistencySql.h"

#include <vector>

#include "app/base/MessageStream.h"
#include "model/StatisticsFields.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"
#include "persistency/sql/StatisticsColumnSets.h"
#include "persistency/sql/StatisticsHistoryRows.h"

namespace {

constexpr int32_t kBackupAndRestoreMode = 0;
constexpr int32_t kInitialMode = 4;
constexpr int32_t kBackupStatistics = 1;

// A plugin lookup row: the data source found, then the entry.
struct PluginHistoryLookupRow {
    int32_t FoundPlugin = 0;
    PluginStatisticsHistoryRecord Entry;
};

void PluginHistoryLookupColumns(EntityColumnVisitor& visitor, PluginHistoryLookupRow& row) {
    visitor.Visit("Plugin", row.FoundPlugin);
    PluginHistoryEntryColumns(visitor, row.Entry);
}

void HistoricalDateColumn(EntityColumnVisitor& visitor, UnixTime& date) {
    VisitHistoryTime(visitor, "HistoricalDate", date);
}

// The eight machine and e-mail columns a device's details rewrite.
void MachineInfoColumns(EntityColumnVisitor& visitor, StatisticsValues& values) {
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
    return HistoryOr(
        MakeColumnValueCondition(db::Equal, table, "InstallationMode", db::FieldType::Enumeration, kBackupAndRestoreMode),
        MakeColumnValueCondition(db::Equal, table, "InstallationMode", db::FieldType::Enumeration, kInitialMode));
}

db::ConditionNodePtr BackupRowsOnly() {
    return MakeColumnValueCondition(db::Equal, PluginStatisticsHistoryTableName(), "StatisticsType",
                                    db::FieldType::Enumeration, kBackupStatistics);
}

template <typename R>
void CheckHistoryBatch(std::span<const R> rows) {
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

StatisticsHistoryPersistencySql::StatisticsHistoryPersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

bool StatisticsHistoryPersistencySql::GetCommonStatisticsHistory(const std::string& token, UnixTime time,
                                                                 StatisticsBookkeeping& bookkeeping,
                                                                 StatisticsValues& values) {
    static const auto statement = [] {
        const std::string& table = CommonStatisticsHistoryTableName();
        SelectStatement<CommonStatisticsHistoryRecord> s(CommonHistoryLookupColumns, table);
        s.Query->SetCondition(MakeAndCondition(
            MakeAndCondition(CommonHistoryCondition("HistoricalDate", db::FieldType::Time, db::LessOrEqual, 101),
                             CommonHistoryCondition("Token", db::FieldType::Text, db::Equal, 102)),
            MakeColumnValueCondition(db::Equal, table, "InstallationMode", db::FieldType::Enumeration,
                                     kBackupAndRestoreMode)));
        SetOrderByItems(*s.Query, {{table, "HistoricalDate", 1}, {table, "Timestamp", 1}});
        s.Query->SetLimit(1, true);
        return s;
    }();
    const int64_t day = time.StartOfDay().Seconds();
    const std::optional<CommonStatisticsHistoryRecord> row =
        SelectFirstRow(*m_connection, statement, BoundValuesBinder<int64_t, std::string>(day, token));
    if (!row) return false;
    bookkeeping = row->Bookkeeping;
    CopyCommonStatisticsCells(row->Values, values);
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
        SetOrderByItems(*s.Query, {{table, "Plugin", 0}, {table, "HistoricalDate", 1}, {table, "Timestamp", 1}});
        s.Query->SetLimit(1, true);
        return s;
    }();
    const int64_t day = time.StartOfDay().Seconds();
    const std::optional<PluginHistoryLookupRow> row = SelectFirstRow(
        *m_connection, statement, BoundValuesBinder<int64_t, std::string, int32_t>(day, token, dataSource));
    if (!row) {
        foundDataSource = 0;
        return false;
    }
    foundDataSource = row->FoundPlugin;
    bookkeeping.Timestamp = row->Entry.Bookkeeping.Timestamp;
    bookkeeping.PartnerId = row->Entry.Bookkeeping.PartnerId;
    CopyPluginStatisticsCells(row->Entry.Values, values, row->FoundPlugin, false);
    return row->FoundPlugin == dataSource;
}

void StatisticsHistoryPersistencySql::ModifyCommonStatisticsHistory(const std::string& token,
                                                                    const StatisticsValues& values) {
    static const auto statement = [] {
        UpdateStatement<StatisticsValues> s(NoRowCheck, MachineInfoColumns, CommonStatisticsHistoryTableName());
        s.Query->SetCondition(CommonHistoryCondition("Token", db::FieldType::Text, db::Equal, 101));
        return s;
    }();
    RunUpdate(*m_connection, statement, *MakeStringValueNode(token), values);
}

void StatisticsHistoryPersistencySql::UpdateCommonStatisticsHistory(UnixTime historicalDate,
                                                                    CommonHistoryEnumerator entries) {
    const UnixTime day = historicalDate.StartOfDay();
    std::vector<CommonStatisticsHistoryRecord> buffer(BulkInsertCollectionSize);
    size_t count = 0;
    while (true) {
        CommonStatisticsHistoryRecord& row = buffer[count];
        if (!entries->Next(row.Token, row.InstallationId, row.Bookkeeping)) break;
        row.HistoricalDate = day;
        row.Values.Clear();
        entries->GetValues(row.Values);
        if (++count == BulkInsertCollectionSize) {
            InsertCommonStatisticsHistoryRecords(buffer);
            count = 0;
        }
    }
    InsertCommonStatisticsHistoryRecords(std::span<const CommonStatisticsHistoryRecord>(buffer.data(), count));
}

void StatisticsHistoryPersistencySql::UpdatePluginStatisticsHistory(UnixTime historicalDate,
                                                                    PluginHistoryEnumerator entries) {
    const UnixTime day = historicalDate.StartOfDay();
    std::vector<PluginStatisticsHistoryRecord> buffer(BulkInsertCollectionSize);
    size_t count = 0;
    while (true) {
        PluginStatisticsHistoryRecord& row = buffer[count];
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

IStatisticsHistoryPersistency::CommonHistoryEnumerator
StatisticsHistoryPersistencySql::EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc(
    UnixTime historicalDate, const OptionalValue<int32_t>& partnerId) {
    static const auto make = [](bool byPartner) {
        const std::string& table = CommonStatisticsHistoryTableName();
        SelectStatement<CommonStatisticsHistoryRecord> s(CommonHistoryEntryColumns, table);
        db::ConditionNodePtr condition = MakeAndCondition(
            ListedInstallationModes(), CommonHistoryCondition("HistoricalDate", db::FieldType::Time, db::Equal, 101));
        if (byPartner) {
            condition = MakeAndCondition(std::move(condition),
                                         CommonHistoryCondition("PartnerId", db::FieldType::Id, db::Equal, 102));
        }
        s.Query->SetCondition(std::move(condition));
        SetOrderByItems(*s.Query, {{table, "Token", 1}, {table, "Timestamp", 1}});
        return s;
    };
    static const auto all = make(false);
    static const auto ofPartner = make(true);
    const int64_t date = historicalDate.Seconds();
    if (partnerId.IsPresent()) {
        return MakeCommonStatisticsEnumerator(RunSelect(
            *m_connection, ofPartner, BoundValuesBinder<int64_t, int32_t>(date, partnerId.Value())));
    }
    return MakeCommonStatisticsEnumerator(RunSelect(*m_connection, all, BoundValuesBinder<int64_t>(date)));
}

IStatisticsHistoryPersistency::PluginHistoryEnumerator
StatisticsHistoryPersistencySql::EnumerateBackupPluginStatisticsHistoryOrderedByTokenAndTimestampDesc(
    UnixTime historicalDate, int32_t dataSource, const OptionalValue<int32_t>& partnerId) {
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
        s.Query->SetCondition(CommonHistoryCondition("HistoricalDate", db::FieldType::Time, db::LessOrEqual, 101));
        SetOrderByItems(*s.Query, {{table, "HistoricalDate", 1}});
        s.Query->SetLimit(1, true);
        return s;
    }();
    const int64_t seconds = date.Seconds();
    const std::optional<UnixTime> found =
        SelectFirstRow(*m_connection, statement, BoundValuesBinder<int64_t>(seconds));
    return found ? *found : UnixTime::Epoch();
}

void StatisticsHistoryPersistencySql::InsertCommonStatisticsHistoryRecords(
    std::span<const CommonStatisticsHistoryRecord> rows) {
    InsertHistoryBatch(*m_connection, CommonHistoryInsert(100), CommonHistoryInsert(1), rows);
}

void StatisticsHistoryPersistencySql::InsertPluginStatisticsHistoryRecords(
    std::span<const PluginStatisticsHistoryRecord> rows) {
    InsertHistoryBatch(*m_connection, PluginHistoryInsert(100), PluginHistoryInsert(1), rows);
}
