/*
 * Keeps one reservation row per account node, stored in whole mebibytes and handed back as a byte
 * Fraction. A byte count whose whole part is 0 deletes the node's row, and any other count upserts
 * it, either singly or, for a batch, with one multi-row statement sized to the batch. Reads
 * convert mebibytes back to bytes. The single-row statements are built once on first use and
 * shared by every instance. The batch statement is built per call because its row count follows
 * the batch.
 */
#include "persistency/sql/ReservedStoragePersistencySql.h"

#include <vector>

#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Bytes per stored unit, used in both directions: 3670016 bytes store as 3, and 3 reads back as
// 3145728.
constexpr int64_t kReservedBytesPerMebibyte = 1048576;

struct ReservedStorageRow {
    int32_t AccountNodeId = 0;
    int64_t ReservedStorage = 0;
};

void VisitReservedStorage(EntityColumnVisitor& visitor, ReservedStorageRow& row) {
    visitor.Visit("AccountNodeId", row.AccountNodeId);
    visitor.Visit("ReservedStorage", row.ReservedStorage);
}

// Whole mebibytes, cut toward zero: under one mebibyte stores 0.
int64_t ReservedMebibytes(const Fraction& bytes) { return (bytes / Fraction(kReservedBytesPerMebibyte, 1)).Whole(); }

Fraction ReservedMebibytesAsBytes(int64_t mebibytes) {
    return Fraction(mebibytes, 1) * Fraction(kReservedBytesPerMebibyte, 1);
}

db::ConditionNodePtr ReservedStorageByNode() {
    return MakeEqualCondition(ReservedStorageTableName(), "AccountNodeId", db::FieldType::Id, 101);
}

}  // namespace

ReservedStoragePersistencySql::ReservedStoragePersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

void ReservedStoragePersistencySql::ReserveStorageOnAccountNode(int32_t accountNodeId, const Fraction& bytes) {
    // Only a byte count with whole part 0 removes the row. A node with no row is not an error here
    // because the delete uses NoRowCheck.
    if (bytes.Whole() == 0) {
        static const auto remove = [] {
            DeleteStatement s(NoRowCheck, ReservedStorageTableName());
            s.Query->SetCondition(ReservedStorageByNode());
            return s;
        }();
        RunDelete(*m_connection, remove, *MakeIntValueNode(accountNodeId));
        return;
    }
    static const InsertStatement<ReservedStorageRow> upsert(VisitReservedStorage, db::InsertMode::InsertOrUpdate,
                                                            ReservedStorageTableName());
    RunInsert(*m_connection, upsert, ReservedStorageRow{accountNodeId, ReservedMebibytes(bytes)});
}

void ReservedStoragePersistencySql::ReserveStorageOnAccountNodes(
    std::span<const std::pair<int32_t, Fraction>> reservations) {
    // Zero entries are deleted as soon as they are met, before the batch upsert runs, so they stay
    // deleted even if the upsert then fails.
    std::vector<ReservedStorageRow> rows;
    rows.reserve(reservations.size());
    for (const auto& [accountNodeId, bytes] : reservations) {
        if (bytes.Whole() == 0) {
            ReserveStorageOnAccountNode(accountNodeId, bytes);
        } else {
            rows.push_back(ReservedStorageRow{accountNodeId, ReservedMebibytes(bytes)});
        }
    }
    if (rows.empty()) return;
    const InsertStatement<ReservedStorageRow> upsert(VisitReservedStorage, db::InsertMode::InsertOrUpdate,
                                                     ReservedStorageTableName(), static_cast<int32_t>(rows.size()));
    RunBulkInsert(*m_connection, upsert, std::span<const ReservedStorageRow>(rows));
}

Fraction ReservedStoragePersistencySql::GetStorageNodeReservedStorage(int32_t storageNodeId) {
    auto statement = db::PrepareSqlText(
        *m_connection,
        "SELECT CAST(SUM(ReservedStorage.ReservedStorage) AS UNSIGNED) FROM AccountNode LEFT OUTER JOIN "
        "ReservedStorage ON AccountNode.Id = ReservedStorage.AccountNodeId WHERE AccountNode.StorageNodeId = ?;");
    statement->SetInt64(1, storageNodeId);
    auto rows = statement->Execute();
    // The aggregate yields one row even when no account node matches. SUM over no rows, or over
    // nodes whose joined reservation columns are all NULL, is NULL and maps to 0.
    if (!rows->Next()) return Fraction(0, 1);
    const OptionalValue<int64_t> sum = rows->GetInt64(0);
    return sum.IsPresent() ? ReservedMebibytesAsBytes(sum.Value()) : Fraction(0, 1);
}

Fraction ReservedStoragePersistencySql::GetAccountNodeReservedStorage(int32_t accountNodeId) {
    static const auto select = [] {
        SelectStatement<ReservedStorageRow> s(VisitReservedStorage, ReservedStorageTableName());
        s.Query->SetCondition(ReservedStorageByNode());
        return s;
    }();
    const auto row = SelectFirstRow(*m_connection, select, *MakeIntValueNode(accountNodeId));
    return row ? ReservedMebibytesAsBytes(row->ReservedStorage) : Fraction(0, 1);
}
