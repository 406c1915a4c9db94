/*
 * Stores aggregates and their time-series values through SQL statement objects. Each statement is
 * built once as a function-local static and shared by every instance and call. Column visitors map
 * struct fields to columns, and numbered placeholders are filled by binders in the same order.
 * Reads return forward iterators over RunSelect; the per-partner enumerator chains one such
 * iterator per partner. Value inserts log and swallow foreign key failures, and a failed bulk
 * batch falls back to single-row inserts.
 */
#include "persistency/sql/AggregatedStatisticsPersistencySql.h"

#include <span>

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "db/DbExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"
#include "persistency/sql/StatisticsHistoryRows.h"

namespace {

// Prefix for the error log lines of this file.
const char kAggregatedClassName[] = "AggregatedStatisticsPersistencySql";

// Visits every descriptor column except Id, so AddAggregate's insert leaves the id to the
// database; AggregateColumnsWithId adds it for selects and for InsertAggregate.
void AggregateColumns(EntityColumnVisitor& visitor, StatisticsAggregateDescriptor& descriptor) {
    visitor.Visit("Entity", descriptor.Entity);
    visitor.Visit("Name", descriptor.Name);
    visitor.Visit("Unit", descriptor.Unit);
    visitor.Visit("Category", descriptor.Category);
    visitor.Visit("Expression", descriptor.Expression);
    visitor.Visit("Filter", descriptor.Filter);
    VisitHistoryTime(visitor, "Timestamp", descriptor.Timestamp);
}

void AggregateColumnsWithId(EntityColumnVisitor& visitor, StatisticsAggregateDescriptor& descriptor) {
    visitor.Visit("Id", descriptor.Id);
    AggregateColumns(visitor, descriptor);
}

void TimeSeriesPointColumns(EntityColumnVisitor& visitor, TimeSeriesPoint& point) {
    VisitHistoryTime(visitor, "Timestamp", point.Timestamp);
    visitor.Visit("Value", point.DataPoint);
}

// The column order here is the order in which one AggregatedStatisticsValue is written, for single
// and bulk inserts alike.
void AggregatedValueColumns(EntityColumnVisitor& visitor, AggregatedStatisticsValue& value) {
    visitor.Visit("Aggregate", value.AggregateId);
    visitor.Visit("Partner", value.PartnerId);
    TimeSeriesPointColumns(visitor, value.Point);
    visitor.Visit("Count", value.Count);
}

// Compares one "AggregateValue" column with placeholder number placeholder, using operator op.
db::ConditionNodePtr AggregateValueIs(const char* column, db::FieldType type, int32_t op, int32_t placeholder) {
    return MakeColumnCondition(op, AggregateValueTableName(), column, type, placeholder);
}

// Placeholders 101 and 102; callers bind aggregate id and partner id in that order, and
// EnumerateAggregatedValues continues with 103 and 104.
db::ConditionNodePtr AggregateAndPartner() {
    return MakeAndCondition(AggregateValueIs("Aggregate", db::FieldType::Id, db::Equal, 101),
                            AggregateValueIs("Partner", db::FieldType::Integer, db::Equal, 102));
}

// Walks the partner set in std::set order, lowest id first. It opens the owner's per-partner
// enumerator lazily and tags each point with its partner.
class PartnerRangeAggregatedValuesEnumerator : public IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner> {
public:
    // m_position is initialised from the member copy m_partnerIds, not from the argument, so
    // m_partnerIds must stay declared before m_position.
    PartnerRangeAggregatedValuesEnumerator(IAggregatedStatisticsPersistency& owner, int32_t aggregateId,
                                           const std::set<int32_t>& partnerIds, UnixTime from, UnixTime to)
        : m_owner(owner), m_aggregateId(aggregateId), m_partnerIds(partnerIds), m_position(m_partnerIds.begin()),
          m_from(from), m_to(to) {}

    // A partner with no points in range is skipped at once. After the last partner, m_position
    // stays at end, so every later call returns false without opening a statement.
    bool Next(AggregatedStatisticsHistoryInfoPerPartner& record) override {
        while (m_position != m_partnerIds.end()) {
            if (!m_current) m_current = m_owner.EnumerateAggregatedValues(m_aggregateId, *m_position, m_from, m_to);
            TimeSeriesPoint point;
            if (m_current->Next(point)) {
                record = {*m_position, m_aggregateId, point};
                return true;
            }
            // Dropping the spent enumerator makes the next loop pass open a new statement for the
            // next partner.
            m_current.reset();
            ++m_position;
        }
        return false;
    }

private:
    IAggregatedStatisticsPersistency& m_owner;
    int32_t m_aggregateId;
    std::set<int32_t> m_partnerIds;
    std::set<int32_t>::const_iterator m_position;
    UnixTime m_from;
    UnixTime m_to;
    std::unique_ptr<IForwardIterator<TimeSeriesPoint>> m_current;
};

}  // namespace

AggregatedStatisticsPersistencySql::AggregatedStatisticsPersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

std::unique_ptr<IForwardIterator<TimeSeriesPoint>> AggregatedStatisticsPersistencySql::EnumerateAggregatedValues(
    int32_t aggregateId, int32_t partnerId, const UnixTime& from, const UnixTime& to) {
    // Both bounds are inclusive (GreaterOrEqual 103, LessOrEqual 104), so from == to returns only
    // the points at exactly that time.
    static const auto statement = [] {
        SelectStatement<TimeSeriesPoint> s(TimeSeriesPointColumns, AggregateValueTableName());
        s.Query->SetCondition(MakeAndCondition(
            MakeAndCondition(AggregateAndPartner(),
                             AggregateValueIs("Timestamp", db::FieldType::Time, db::GreaterOrEqual, 103)),
            AggregateValueIs("Timestamp", db::FieldType::Time, db::LessOrEqual, 104)));
        SetOrderByItems(*s.Query, {{AggregateValueTableName(), "Timestamp", 0}});
        return s;
    }();
    // Binder order aggregateId, partnerId, from, to matches placeholders 101 to 104.
    return RunSelect(*m_connection, statement,
                     BoundValuesBinder<int32_t, int32_t, UnixTime, UnixTime>(aggregateId, partnerId, from, to));
}

std::unique_ptr<IForwardIterator<AggregatedStatisticsHistoryInfoPerPartner>>
AggregatedStatisticsPersistencySql::EnumeratePartnerRangeAggregatedValues(int32_t aggregateId,
                                                                          const std::set<int32_t>& partnerIds,
                                                                          const UnixTime& from, const UnixTime& to) {
    return std::make_unique<PartnerRangeAggregatedValuesEnumerator>(*this, aggregateId, partnerIds, from, to);
}

void AggregatedStatisticsPersistencySql::InsertAggregatedValue(int32_t aggregateId, int32_t partnerId,
                                                               const TimeSeriesPoint& point, int32_t count) {
    static const InsertStatement<AggregatedStatisticsValue> statement(
        AggregatedValueColumns, db::InsertMode::InsertOrUpdate, AggregateValueTableName());
    // Only a foreign key failure is caught and logged, so that one value is dropped and the call
    // returns normally; any other database error reaches the caller.
    try {
        RunInsert(*m_connection, statement, AggregatedStatisticsValue{aggregateId, partnerId, point, count});
    } catch (const db::ForeignKeyConstraintException& e) {
        LogRecordStart(LogLevel::Error) << "[" << kAggregatedClassName << "] InsertAggregatedValue failed: "
                                        << e.what();
    }
}

void AggregatedStatisticsPersistencySql::InsertAggregatedValues(const std::vector<AggregatedStatisticsValue>& values) {
    // The statement is built for exactly ValuesCollectionSize rows, so only full batches can use
    // it.
    static const InsertStatement<AggregatedStatisticsValue> statement(
        AggregatedValueColumns, db::InsertMode::InsertOrUpdate, AggregateValueTableName(),
        static_cast<int32_t>(ValuesCollectionSize));
    IAggregatedStatisticsPersistency& self = *this;
    const std::span<const AggregatedStatisticsValue> all(values);
    size_t offset = 0;
    // With 2500 values, offsets 0 and 1000 go as bulk statements; the loop stops at offset 2000
    // because 3000 > 2500, and the tail loop inserts the remaining 500 singly. An empty vector
    // runs neither loop.
    for (; offset + ValuesCollectionSize <= all.size(); offset += ValuesCollectionSize) {
        const std::span<const AggregatedStatisticsValue> batch = all.subspan(offset, ValuesCollectionSize);
        try {
            RunBulkInsert(*m_connection, statement, batch);
        } catch (const db::ForeignKeyConstraintException& e) {
            LogRecordStart(LogLevel::Error)
                << "[" << kAggregatedClassName
                << "] InsertAggregatedValues failed. Switching to records insertion one by one: " << e.what();
            // Retrying the batch row by row lets valid rows be stored, while each row with a
            // missing reference is logged and dropped by InsertAggregatedValue.
            for (const AggregatedStatisticsValue& value : batch) {
                self.InsertAggregatedValue(value.AggregateId, value.PartnerId, value.Point, value.Count);
            }
        }
    }
    for (const AggregatedStatisticsValue& value : all.subspan(offset)) {
        self.InsertAggregatedValue(value.AggregateId, value.PartnerId, value.Point, value.Count);
    }
}

// Returns false and leaves point untouched when the aggregate and partner have no rows.
bool AggregatedStatisticsPersistencySql::GetRecentAggregatedValues(int32_t aggregateId, int32_t partnerId,
                                                                   TimeSeriesPoint& point) {
    static const auto statement = [] {
        SelectStatement<TimeSeriesPoint> s(TimeSeriesPointColumns, AggregateValueTableName());
        s.Query->SetCondition(AggregateAndPartner());
        // Sorts on Timestamp with direction flag 1 (EnumerateAggregatedValues uses 0), and
        // SetLimit keeps only the first row.
        SetOrderByItems(*s.Query, {{AggregateValueTableName(), "Timestamp", 1}});
        s.Query->SetLimit(1, true);
        return s;
    }();
    const std::optional<TimeSeriesPoint> found =
        SelectFirstRow(*m_connection, statement, *MakeBoundPairNode(aggregateId, partnerId));
    if (!found) return false;
    point = *found;
    return true;
}

std::unique_ptr<IForwardIterator<StatisticsAggregateDescriptor>>
AggregatedStatisticsPersistencySql::EnumerateAggregates() {
    static const auto statement = [] {
        SelectStatement<StatisticsAggregateDescriptor> s(AggregateColumnsWithId, AggregateTableName());
        SetOrderByItems(*s.Query, {{AggregateTableName(), "Id", 0}});
        return s;
    }();
    // No condition, so nothing is bound; rows come ordered by Id.
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

int32_t AggregatedStatisticsPersistencySql::AddAggregate(const StatisticsAggregateDescriptor& descriptor) {
    static const InsertStatement<StatisticsAggregateDescriptor> statement(AggregateColumns, db::InsertMode::Insert,
                                                                          AggregateTableName());
    // RunInsert's result is narrowed to int32_t for the interface.
    return static_cast<int32_t>(RunInsert(*m_connection, statement, descriptor));
}

void AggregatedStatisticsPersistencySql::RemoveAggregate(int32_t id) {
    static const DeleteStatement statement = [] {
        // Built with MustAffectRow and bound to the single Id placeholder 101.
        DeleteStatement s(MustAffectRow, AggregateTableName());
        s.Query->SetCondition(MakeEqualCondition(AggregateTableName(), "Id", db::FieldType::Id, 101));
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeIntValueNode(id));
}

void AggregatedStatisticsPersistencySql::InsertAggregate(const StatisticsAggregateDescriptor& descriptor) {
    // Writes the Id column too, so the stored row keeps the descriptor's own id.
    static const InsertStatement<StatisticsAggregateDescriptor> statement(AggregateColumnsWithId,
                                                                          db::InsertMode::Insert, AggregateTableName());
    // Must stay a static: the probe lambda below captures nothing and can reach byId only because
    // it has static storage.
    static const auto byId = [] {
        SelectStatement<StatisticsAggregateDescriptor> s(AggregateColumnsWithId, AggregateTableName());
        s.Query->SetCondition(MakeEqualCondition(AggregateTableName(), "Id", db::FieldType::Id, 101));
        return s;
    }();
    // Given to RunInsert: yields the descriptor's id when a row with that id can be selected, and
    // nullopt otherwise.
    const InsertedRowProbe<StatisticsAggregateDescriptor> stored =
        [](db::Connection& connection, const StatisticsAggregateDescriptor& row) -> std::optional<int64_t> {
        if (SelectFirstRow(connection, byId, *MakeIntValueNode(row.Id))) return int64_t{row.Id};
        return std::nullopt;
    };
    RunInsert(*m_connection, statement, descriptor, stored);
}
