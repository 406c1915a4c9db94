/*
 * Writes and searches the audit trail and serves the audit type name tables. Single inserts, bulk
 * inserts and the full enumeration go through the column visitor, which maps identifier 0 to NULL
 * in both directions and stores enumerations as numbers. The filtered search instead runs literal
 * SQL and reads columns by position in AuditActionIterator. The bulk copy estimates its statement
 * size and falls back to single inserts inside one atomic run when that estimate passes three
 * quarters of the server's packet limit.
 */
#include "persistency/sql/ManagementAuditPersistencySql.h"

#include "db/Binders.h"
#include "model/AuditTypeNames.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/AtomicSteps.h"
#include "persistency/sql/KitColumnKinds.h"
#include "persistency/sql/RetriedStatements.h"

namespace {

// Rows per multi-row statement; the same count is passed to CheckBulkInsertCount.
constexpr int32_t kAuditBulkRows = 100;
// Below this a batch is sent as one statement without asking the server.
constexpr int64_t kAuditPacketCheckFloor = 64 * 1024;
// What a row adds to the statement beyond its text: nine values with their
// type and length headers.
constexpr int64_t kAuditRowOverhead = 96;

// Identifiers where 0 means none: 0 binds NULL, NULL reads as 0.
void VisitAuditIdentifier(EntityColumnVisitor& visitor, const char* column, int32_t& value) {
    visitor.VisitWith(
        column,
        [&](int32_t n, const db::ResultSet& row) {
            OptionalValue<int32_t> raw;
            db::ReadOptionalInt32(n, raw, row);
            value = raw.IsPresent() ? raw.Value() : 0;
        },
        [&](int32_t n, db::Statement& statement) {
            // Because 0 is written as NULL, such a row never equals a nonzero search criterion.
            if (value == 0) {
                statement.SetNull(n);
            } else {
                statement.SetInt32(n, value);
            }
        });
}

void VisitAuditColumns(EntityColumnVisitor& visitor, AuditActionInfo& action) {
    visitor.Visit("Timestamp", action.Timestamp);
    VisitAuditIdentifier(visitor, "EntityPartnerId", action.EntityPartnerId);
    VisitEnumNumber(visitor, "Entity", action.Entity);
    VisitAuditIdentifier(visitor, "PartnerId", action.PartnerId);
    VisitAuditIdentifier(visitor, "UserId", action.UserId);
    VisitEnumNumber(visitor, "Operation", action.Operation);
    VisitEnumNumber(visitor, "Result", action.Result);
    visitor.Visit("ErrorCode", action.ErrorCode);
    visitor.Visit("Details", action.Details);
}

int32_t AuditColumnInt(const db::ResultSet& rows, int32_t column) {
    const OptionalValue<int64_t> value = rows.GetInt64(column);
    // NULL gives 0, and a value outside int32_t is narrowed by the cast.
    return value.IsPresent() ? static_cast<int32_t>(value.Value()) : 0;
}

// The search's rows, read by position; a NULL number reads as 0.
class AuditActionIterator : public IForwardIterator<AuditActionInfo> {
public:
    explicit AuditActionIterator(std::unique_ptr<db::ResultSet> rows) : m_rows(std::move(rows)) {}

    bool Next(AuditActionInfo& action) override {
        // Columns are read by position 0 to 8, in the SELECT list order of AuditSearchText;
        // changing that list means changing these indexes.
        if (!m_rows->Next()) return false;
        const OptionalValue<int64_t> seconds = m_rows->GetInt64(0);
        action.Timestamp = UnixTime::FromSeconds(seconds.IsPresent() ? seconds.Value() : 0);
        action.EntityPartnerId = AuditColumnInt(*m_rows, 1);
        action.Entity = static_cast<AuditActionEntity::Enum>(AuditColumnInt(*m_rows, 2));
        action.PartnerId = AuditColumnInt(*m_rows, 3);
        action.UserId = AuditColumnInt(*m_rows, 4);
        action.Operation = static_cast<AuditActionOperation::Enum>(AuditColumnInt(*m_rows, 5));
        action.Result = static_cast<AuditActionResult::Enum>(AuditColumnInt(*m_rows, 6));
        action.ErrorCode = AuditColumnInt(*m_rows, 7);
        const OptionalValue<std::string> details = m_rows->GetString(8);
        // NULL details read as an empty string, which the search treats as no filter.
        action.Details = details.IsPresent() ? details.Value() : std::string();
        return true;
    }

private:
    std::unique_ptr<db::ResultSet> m_rows;
};

// Hands out one fixed name table: the name of number n at index n - 1.
template <typename Info>
class NameTableIterator : public IForwardIterator<Info> {
public:
    // Only a reference to the table is kept, so the vector passed in must outlive the iterator.
    explicit NameTableIterator(const std::vector<std::string>& names) : m_names(names) {}

    bool Next(Info& info) override {
        if (m_next >= m_names.size()) return false;
        // Ids start at 1: a three-name table yields Ids 1, 2 and 3, after which Next returns
        // false.
        info.Id = static_cast<int32_t>(m_next + 1);
        info.Name = m_names[m_next];
        ++m_next;
        return true;
    }

private:
    const std::vector<std::string>& m_names;
    size_t m_next = 0;
};

const InsertStatement<AuditActionInfo>& AuditInsert() {
    // Shared by AddAuditAction and the row-by-row fallback of BulkInsert.
    static const InsertStatement<AuditActionInfo> statement(VisitAuditColumns, db::InsertMode::Insert,
                                                            AuditTableName());
    return statement;
}

// The server's largest packet; SQLite has no such limit that a batch of
// audit rows could reach.
int64_t AuditPacketLimit(db::Connection& connection) {
    // Other backends report INT64_MAX, and so does a missing row or a NULL value below;
    // BulkInsert's size test then passes.
    if (connection.GetBackend() != db::Backend::MySql) return INT64_MAX;
    // Goes through RunStatement, unlike the search, and BulkInsert only asks for it once a batch
    // is over the 64 KiB floor.
    auto rows = RunStatement(connection, [&] {
        auto statement = db::PrepareSqlText(connection, "SELECT @@max_allowed_packet");
        return statement->Execute();
    });
    if (!rows->Next()) return INT64_MAX;
    const OptionalValue<int64_t> limit = rows->GetInt64(0);
    return limit.IsPresent() ? limit.Value() : INT64_MAX;
}

}  // namespace

const std::string& AuditSearchText() {
    // Criteria ?3 to ?10 are each turned off by 0, or by an empty text for ?7, so a zero criterion
    // matches every row instead of rows holding 0. Both timestamp bounds are inclusive, and the
    // text ends in a space so the order direction can be appended.
    static const std::string text =
        "SELECT Timestamp, EntityPartnerId, Entity, PartnerId, UserId, Operation, Result, ErrorCode, Details "
        "FROM Audit WHERE ((Audit.Timestamp >= ?1) AND (Audit.Timestamp <= ?2)) AND ((Audit.Entity = ?3) OR "
        "(?3 = 0)) AND ((Audit.Operation = ?4) OR (?4 = 0)) AND ((Audit.Result = ?5) OR (?5 = 0)) AND "
        "((Audit.ErrorCode = ?6) OR (?6 = 0)) AND ((Audit.Details = ?7) OR (?7 = '')) AND "
        "((Audit.EntityPartnerId = ?8) OR (?8 = 0)) AND ((Audit.PartnerId = ?9) OR (?9 = 0)) AND "
        "((Audit.UserId = ?10) OR (?10 = 0)) ORDER BY Audit.Timestamp ";
    return text;
}

ManagementAuditPersistencySql::ManagementAuditPersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

void ManagementAuditPersistencySql::AddAuditAction(const AuditActionInfo& action) {
    RunInsert(*m_connection, AuditInsert(), action);
}

void ManagementAuditPersistencySql::BulkInsert(std::span<const AuditActionInfo> actions) {
    static const InsertStatement<AuditActionInfo> statement(VisitAuditColumns, db::InsertMode::Insert,
                                                            AuditTableName(), kAuditBulkRows);
    CheckBulkInsertCount("ManagementAuditPersistencySql", static_cast<int64_t>(actions.size()), kAuditBulkRows);
    // The estimate is 1024 bytes plus each row's details length and 96. Example: 100 rows with
    // 500-character details give 1024 + 100 * 596 = 60624, which is under the 64 KiB floor, so no
    // limit is queried.
    int64_t size = 1024;
    for (const AuditActionInfo& action : actions) size += static_cast<int64_t>(action.Details.size()) + kAuditRowOverhead;
    // Dividing before multiplying keeps INT64_MAX from overflowing; a limit of 4194304 gives a
    // threshold of 3145728.
    if (size <= kAuditPacketCheckFloor || size <= AuditPacketLimit(*m_connection) / 4 * 3) {
        ::BulkInsert(*m_connection, statement, "ManagementAuditPersistencySql", actions);
        return;
    }
    // Too large for one statement: each row becomes its own insert, all inside one RunAtomically
    // call.
    RunAtomically(*m_connection, "ManagementAuditPersistencySql::BulkInsert", [&] {
        for (const AuditActionInfo& action : actions) RunInsert(*m_connection, AuditInsert(), action);
    });
}

IManagementAuditPersistency::AuditIterator ManagementAuditPersistencySql::EnumerateAuditActions(
    const AuditActionInfo& criteria, const UnixTime& from, const UnixTime& to, bool reverseOrder) {
    // Prepared on every call instead of being kept static, because the text depends on the order
    // direction.
    auto statement = db::PrepareSqlText(*m_connection, AuditSearchText() + (reverseOrder ? "DESC" : "ASC"));
    statement->BindTime(1, from.Seconds());
    statement->BindTime(2, to.Seconds());
    statement->BindInt32(3, criteria.Entity);
    statement->BindInt32(4, criteria.Operation);
    statement->BindInt32(5, criteria.Result);
    statement->BindInt32(6, criteria.ErrorCode);
    statement->BindString(7, criteria.Details);
    // Bind numbers follow the ?n in the text, not the column order: ?8 is EntityPartnerId, which
    // is column 1.
    statement->BindInt32(8, criteria.EntityPartnerId);
    statement->BindInt32(9, criteria.PartnerId);
    statement->BindInt32(10, criteria.UserId);
    // The iterator owns the result set and reads one row per Next call.
    return std::make_unique<AuditActionIterator>(statement->Execute());
}

IManagementAuditPersistency::AuditIterator ManagementAuditPersistencySql::EnumerateAllAuditActions() {
    // Unlike the search, this reads through the visitor and sets no ORDER BY, so rows come back in
    // the database's order.
    static const SelectStatement<AuditActionInfo> statement(VisitAuditColumns, AuditTableName());
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

std::unique_ptr<IForwardIterator<AuditActionEntityTypeInfo>>
ManagementAuditPersistencySql::EnumerateAuditActionEntityTypes() {
    return std::make_unique<NameTableIterator<AuditActionEntityTypeInfo>>(AuditActionEntityNames());
}

std::unique_ptr<IForwardIterator<AuditActionOperationTypeInfo>>
ManagementAuditPersistencySql::EnumerateAuditActionOperationTypes() {
    return std::make_unique<NameTableIterator<AuditActionOperationTypeInfo>>(AuditActionOperationNames());
}

std::unique_ptr<IForwardIterator<AuditActionResultTypeInfo>>
ManagementAuditPersistencySql::EnumerateAuditActionResultTypes() {
    return std::make_unique<NameTableIterator<AuditActionResultTypeInfo>>(AuditActionResultNames());
}
