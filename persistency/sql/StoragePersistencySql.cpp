/*
 * Maps StorageInfo records onto the storage-node-group table, in the same way as the storage-node
 * mapping. Visitor functions name the columns, and the statements are built once as function-local
 * statics. Each call binds its values and runs on the borrowed connection through the
 * retried-statement helpers. AddStorage lets the database assign the id, and InsertWithId keeps
 * the record's own. Both pass a probe that finds a row that is already there. ModifyStorage merges
 * the changes into the stored row before writing it back.
 */
#include "persistency/sql/StoragePersistencySql.h"

#include "base/MessageStream.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Every column but Id, used for both reading and binding, so AddStorage and ModifyStorage never
// write Id.
void VisitStorageData(EntityColumnVisitor& visitor, StorageInfo& storage) {
    visitor.Visit("Name", storage.Name);
    visitor.Visit("PartnerId", storage.PartnerId);
    visitor.Visit("LocationId", storage.LocationId);
    visitor.Visit("NodeFullTrigger", storage.NodeFullTrigger);
    visitor.Visit("NodeEmptierTrigger", storage.NodeEmptierTrigger);
}

void VisitStorageFull(EntityColumnVisitor& visitor, StorageInfo& storage) {
    visitor.Visit("Id", storage.Id);
    VisitStorageData(visitor, storage);
}

// Shared by the delete, the update and the by-id select, so all three match on the same Id
// condition.
db::ConditionNodePtr StorageByIdCondition() {
    return MakeEqualCondition(StorageNodeGroupTableName(), "Id", db::FieldType::Id, 101);
}

// byId adds ORDER BY Id; a null condition selects every row of the table.
SelectStatement<StorageInfo> StorageSelect(db::ConditionNodePtr condition, bool byId) {
    SelectStatement<StorageInfo> s(VisitStorageFull, StorageNodeGroupTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    if (byId) SetOrderByItems(*s.Query, {{StorageNodeGroupTableName(), "Id", 0}});
    return s;
}

template <typename T>
void TakeSetStorageMember(T& stored, const T& given) {
    if (given.IsPresent()) stored = given;
}

}  // namespace

StoragePersistencySql::StoragePersistencySql(db::Connection& connection) : m_connection(&connection) {}

int32_t StoragePersistencySql::AddStorage(const StorageInfo& storage) {
    static const InsertStatement<StorageInfo> statement(VisitStorageData, db::InsertMode::Insert,
                                                        StorageNodeGroupTableName());
    // A repeated insert finds the storage by its partner and name.
    InsertedRowProbe<StorageInfo> probe = [this](db::Connection&, const StorageInfo& row) -> std::optional<int64_t> {
        try {
            // The probe reads PartnerId and Name from the record. An EntityNotFoundException from
            // the lookup means there is no such row yet.
            return GetStorageInfoByName(row.PartnerId.Value(), GetText(row.Name)).Id.Value();
        } catch (const db::EntityNotFoundException&) {
            return std::nullopt;
        }
    };
    return static_cast<int32_t>(RunInsert(*m_connection, statement, storage, probe));
}

void StoragePersistencySql::InsertWithId(const StorageInfo& storage) {
    // Includes the Id column, so storage.Id must be set; the probe checks whether a row with that
    // id already exists.
    static const InsertStatement<StorageInfo> statement(VisitStorageFull, db::InsertMode::Insert,
                                                        StorageNodeGroupTableName());
    InsertedRowProbe<StorageInfo> probe = [this](db::Connection&, const StorageInfo& row) -> std::optional<int64_t> {
        try {
            GetStorageInfo(row.Id.Value());
            return row.Id.Value();
        } catch (const db::EntityNotFoundException&) {
            return std::nullopt;
        }
    };
    RunInsert(*m_connection, statement, storage, probe);
}

void StoragePersistencySql::RemoveStorage(int32_t id) {
    static const auto statement = [] {
        DeleteStatement s(MustAffectRow, StorageNodeGroupTableName());
        s.Query->SetCondition(StorageByIdCondition());
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeIntValueNode(id));
}

void StoragePersistencySql::ModifyStorage(int32_t id, const StorageInfo& changes) {
    static const auto statement = [] {
        UpdateStatement<StorageInfo> s(MustAffectRow, VisitStorageData, StorageNodeGroupTableName());
        s.Query->SetCondition(StorageByIdCondition());
        return s;
    }();
    // Throws before any write if the id has no row. changes.Id is ignored in favour of the id
    // argument.
    StorageInfo stored = GetStorageInfo(id);
    TakeSetStorageMember(stored.Name, changes.Name);
    TakeSetStorageMember(stored.PartnerId, changes.PartnerId);
    TakeSetStorageMember(stored.LocationId, changes.LocationId);
    TakeSetStorageMember(stored.NodeFullTrigger, changes.NodeFullTrigger);
    TakeSetStorageMember(stored.NodeEmptierTrigger, changes.NodeEmptierTrigger);
    // Every data column is bound from the merged record, so unspecified members are written back
    // unchanged.
    RunUpdate(*m_connection, statement, *MakeIntValueNode(id), stored);
}

StorageInfo StoragePersistencySql::GetStorageInfo(int32_t id) {
    static const auto statement = StorageSelect(StorageByIdCondition(), false);
    // An empty result becomes an error naming the id, instead of a default record.
    auto row = SelectOne(*m_connection, statement, *MakeIntValueNode(id));
    if (!row) ThrowEntityNotFound(MessageStream() << "Storage #" << id << " not found in the database.");
    return *row;
}

StorageInfo StoragePersistencySql::GetStorageInfoByName(int32_t partnerId, const std::string& name) {
    static const auto statement = StorageSelect(
        MakeAndCondition(MakeEqualCondition(StorageNodeGroupTableName(), "Name", db::FieldType::Text, 101),
                         MakeEqualCondition(StorageNodeGroupTableName(), "PartnerId", db::FieldType::Integer, 102)),
        false);
    // The name fills the Name condition and partnerId fills the PartnerId condition.
    auto row = SelectOne(*m_connection, statement, *MakeBoundPairNode(name, partnerId));
    if (!row) {
        ThrowEntityNotFound(MessageStream() << "Storage " << name << " for partner " << partnerId
                                            << " not found in the database.");
    }
    return *row;
}

IStoragePersistency::StorageIterator StoragePersistencySql::EnumerateStorages(int32_t partnerId) {
    static const auto statement = StorageSelect(
        MakeEqualCondition(StorageNodeGroupTableName(), "PartnerId", db::FieldType::Integer, 101), true);
    return RunSelect(*m_connection, statement, *MakeIntValueNode(partnerId));
}

IStoragePersistency::StorageIterator StoragePersistencySql::EnumerateAllStorages() {
    // No ORDER BY here, unlike EnumerateStorages, so rows come in whatever order the database
    // returns.
    static const auto statement = StorageSelect(nullptr, false);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}
