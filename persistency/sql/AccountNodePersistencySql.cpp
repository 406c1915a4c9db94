/*
 * Maps account-node records to their table. Each record holds an account, a storage node given by
 * both id and guid, a role, a priority and optional flags. The column functions at the top decide
 * which columns a statement reads or writes. Role and flags need their own read and bind code
 * because they are stored as plain integers. Public methods build their statements once as
 * function-local statics and run them on the borrowed connection. Inserts pass a probe that finds
 * an already stored row by guid or by id. Lookups that match nothing end in ThrowEntityNotFound,
 * and most enumerations are ordered by Id.
 */
#include "persistency/sql/AccountNodePersistencySql.h"

#include "base/MessageStream.h"
#include "db/Binders.h"
#include "db/ResultSet.h"
#include "db/Statement.h"
#include "persistency/schema/ColumnFunctions.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// The role is read with ReadRequiredInt32 and cast straight to StorageNodeRole::Enum. It is
// written back as its integer value, so the stored number and the enum value are the same.
void VisitAccountNodeRole(EntityColumnVisitor& visitor, StorageNodeRole::Enum& role) {
    visitor.VisitWith(
        "NodeRole",
        [&](int32_t n, const db::ResultSet& rows) {
            int32_t raw = 0;
            ReadRequiredInt32(n, raw, rows);
            role = static_cast<StorageNodeRole::Enum>(raw);
        },
        [&](int32_t n, db::Statement& statement) { BindInt32(n, static_cast<int32_t>(role), statement); });
}

// Only the Locked bit exists: a stored 3 reads as 1, a stored 2 as 0.
void VisitAccountNodeFlags(EntityColumnVisitor& visitor, OptionalValue<AccountNodeFlagSet>& flags) {
    // A NULL column reads as an absent flag set, and an absent set binds NULL. Reads mask the
    // stored value with 1 before FromRaw, while writes bind ToRaw without a mask.
    visitor.VisitWith(
        "Flags",
        [&](int32_t n, const db::ResultSet& rows) {
            const OptionalValue<int64_t> raw = rows.GetInt64(n);
            if (raw.IsPresent()) {
                flags = AccountNodeFlagSet::FromRaw(static_cast<uint32_t>(raw.Value() & 1));
            } else {
                flags.Reset();
            }
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<uint32_t> raw;
            if (flags.IsPresent()) raw = flags.Value().ToRaw();
            db::BindOptionalUInt32(n, raw, statement);
        });
}

// Every data column except Id. AddAccountNode and ModifyAccountNode share it, so an update
// rewrites all of these columns, role and flags included.
void AccountNodeInfoColumns(EntityColumnVisitor& visitor, AccountNodeInfo& node) {
    visitor.Visit("AccountId", node.AccountId);
    visitor.Visit("StorageNodeId", node.StorageNodeId);
    visitor.Visit("StorageNodeGuid", node.StorageNodeGuid);
    VisitAccountNodeRole(visitor, node.NodeRole);
    visitor.Visit("Priority", node.Priority);
    VisitAccountNodeFlags(visitor, node.Flags);
}

// Adds Id in front. Used for every full-record read and for the id-keeping migration inserts.
void AccountNodeInfoColumnsWithId(EntityColumnVisitor& visitor, AccountNodeInfo& node) {
    visitor.Visit("Id", node.Id);
    AccountNodeInfoColumns(visitor, node);
}

// Projection for the enumerations that return only account ids.
void AccountNodeAccountIdColumn(EntityColumnVisitor& visitor, int32_t& accountId) {
    visitor.Visit("AccountId", accountId);
}

// Binds the role as a bare int32 rather than through VisitAccountNodeRole, so SetAccountNodeRole
// writes whatever number it is given.
void AccountNodeRoleColumn(EntityColumnVisitor& visitor, int32_t& role) { visitor.Visit("NodeRole", role); }

db::ConditionNodePtr AccountNodeEquals(const char* column, db::FieldType type) {
    return MakeEqualCondition(AccountNodeTableName(), column, type, 101);
}

// The storage node id is placeholder 101, bound on each call. The role is fixed into the condition
// as a column value, so each role needs its own static statement, as with Cabs and Home below, and
// callers bind only the storage node id.
db::ConditionNodePtr OnStorageNodeInRole(int32_t role) {
    return MakeAndCondition(
        AccountNodeEquals("StorageNodeId", db::FieldType::Id),
        MakeColumnValueCondition(db::Equal, AccountNodeTableName(), "NodeRole", db::FieldType::Enumeration, role));
}

// ordered adds ORDER BY Id. It is false for single-row lookups, for the guid probe and for
// EnumerateAllAccountNodes.
template <typename R>
SelectStatement<R> AccountNodeSelect(ColumnFunction<R> columns, db::ConditionNodePtr condition, bool ordered) {
    SelectStatement<R> s(columns, AccountNodeTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    if (ordered) SetOrderByItems(*s.Query, {{AccountNodeTableName(), "Id", 0}});
    return s;
}

}  // namespace

AccountNodePersistencySql::AccountNodePersistencySql(db::Connection& connection) : m_connection(&connection) {}

int32_t AccountNodePersistencySql::AddAccountNode(const AccountNodeInfo& node) {
    static const InsertStatement<AccountNodeInfo> statement(AccountNodeInfoColumns, db::InsertMode::Insert,
                                                            AccountNodeTableName());
    // Probe statement: finds the node by its guid and reads it with its Id.
    static const auto byGuid = AccountNodeSelect<AccountNodeInfo>(
        AccountNodeInfoColumnsWithId, AccountNodeEquals("StorageNodeGuid", db::FieldType::Text), false);
    // The guid is unique, so a node stored before the server went away is
    // found by it.
    const InsertedRowProbe<AccountNodeInfo> stored = [](db::Connection& connection,
                                                       const AccountNodeInfo& row) -> std::optional<int64_t> {
        const std::optional<AccountNodeInfo> found =
            SelectFirstRow(connection, byGuid, *MakeStringValueNode(row.StorageNodeGuid));
        if (found) return int64_t{found->Id.Value()};
        return std::nullopt;
    };
    // The record's own Id is not written because AccountNodeInfoColumns has no Id. The returned id
    // is narrowed to 32 bits.
    return static_cast<int32_t>(RunInsert(*m_connection, statement, node, stored));
}

void AccountNodePersistencySql::RemoveAccountNode(int32_t id) {
    static const DeleteStatement statement = [] {
        // MustAffectRow, so removing an id that has no row counts as an error.
        DeleteStatement s(MustAffectRow, AccountNodeTableName());
        s.Query->SetCondition(AccountNodeEquals("Id", db::FieldType::Id));
        return s;
    }();
    RunDelete(*m_connection, statement, *MakeIntValueNode(id));
}

void AccountNodePersistencySql::ModifyAccountNode(const AccountNodeInfo& node) {
    static const auto statement = [] {
        // Writes every column of AccountNodeInfoColumns. A caller changing one field must pass the
        // full record, for example one read by GetAccountNodeInfo, or the other columns are
        // overwritten.
        UpdateStatement<AccountNodeInfo> s(MustAffectRow, AccountNodeInfoColumns, AccountNodeTableName());
        s.Query->SetCondition(AccountNodeEquals("Id", db::FieldType::Id));
        return s;
    }();
    RunUpdate(*m_connection, statement, *MakeOptionalValueNode(node.Id), node);
}

void AccountNodePersistencySql::SetAccountNodeRole(int32_t id, int32_t role) {
    static const auto statement = [] {
        // Changes NodeRole alone; every other column keeps its stored value.
        UpdateStatement<int32_t> s(MustAffectRow, AccountNodeRoleColumn, AccountNodeTableName());
        s.Query->SetCondition(AccountNodeEquals("Id", db::FieldType::Id));
        return s;
    }();
    RunUpdate(*m_connection, statement, *MakeIntValueNode(id), role);
}

AccountNodeInfo AccountNodePersistencySql::GetAccountNodeInfo(int32_t id) {
    static const auto statement = AccountNodeSelect<AccountNodeInfo>(AccountNodeInfoColumnsWithId,
                                                                     AccountNodeEquals("Id", db::FieldType::Id), false);
    const std::optional<AccountNodeInfo> node = SelectFirstRow(*m_connection, statement, *MakeIntValueNode(id));
    // A missing id ends in ThrowEntityNotFound, with the id in the message.
    if (!node) ThrowEntityNotFound(MessageStream() << "Account node #" << id << " not found in the database");
    return *node;
}

AccountNodeInfo AccountNodePersistencySql::GetAccountNodeInfoByGuid(const std::string& guid) {
    // Same lookup keyed on the guid. The first matching row is returned.
    static const auto statement = AccountNodeSelect<AccountNodeInfo>(
        AccountNodeInfoColumnsWithId, AccountNodeEquals("StorageNodeGuid", db::FieldType::Text), false);
    const std::optional<AccountNodeInfo> node = SelectFirstRow(*m_connection, statement, *MakeStringValueNode(guid));
    if (!node) ThrowEntityNotFound(MessageStream() << "Account node '" << guid << "' not found in the database");
    return *node;
}

IAccountNodePersistency::AccountIdIterator AccountNodePersistencySql::EnumerateAccountIdsByStorageNode(
    int32_t storageNodeId, bool cabinetRoleOnly) {
    // Two statements built once, one for any role and one for Cabs only. cabinetRoleOnly picks
    // which one runs. Both yield account ids ordered by node Id, with only the storage node id
    // bound.
    static const auto any = AccountNodeSelect<int32_t>(AccountNodeAccountIdColumn,
                                                       AccountNodeEquals("StorageNodeId", db::FieldType::Id), true);
    static const auto cabinets =
        AccountNodeSelect<int32_t>(AccountNodeAccountIdColumn, OnStorageNodeInRole(StorageNodeRole::Cabs), true);
    return RunSelect(*m_connection, cabinetRoleOnly ? cabinets : any, *MakeIntValueNode(storageNodeId));
}

IAccountNodePersistency::AccountNodeIterator AccountNodePersistencySql::EnumerateAccountNodesByAccountId(
    int32_t accountId) {
    static const auto statement = AccountNodeSelect<AccountNodeInfo>(
        AccountNodeInfoColumnsWithId, AccountNodeEquals("AccountId", db::FieldType::Id), true);
    return RunSelect(*m_connection, statement, *MakeIntValueNode(accountId));
}

IAccountNodePersistency::AccountIdIterator AccountNodePersistencySql::EnumerateHomeAccountIdsByStorageNode(
    int32_t storageNodeId) {
    // Only rows in the Home role on the given storage node, ordered by node Id.
    static const auto statement =
        AccountNodeSelect<int32_t>(AccountNodeAccountIdColumn, OnStorageNodeInRole(StorageNodeRole::Home), true);
    return RunSelect(*m_connection, statement, *MakeIntValueNode(storageNodeId));
}

IAccountNodePersistency::AccountNodeIterator AccountNodePersistencySql::EnumerateAccountNodesByStorageNode(
    int32_t storageNodeId) {
    // Full records of every node on one storage node, ordered by Id.
    static const auto statement = AccountNodeSelect<AccountNodeInfo>(
        AccountNodeInfoColumnsWithId, AccountNodeEquals("StorageNodeId", db::FieldType::Id), true);
    return RunSelect(*m_connection, statement, *MakeIntValueNode(storageNodeId));
}

IAccountNodePersistency::AccountNodeIterator AccountNodePersistencySql::EnumerateAllAccountNodes() {
    // Built with ordered set to false, so unlike the other enumerations it carries no ORDER BY.
    static const auto statement = AccountNodeSelect<AccountNodeInfo>(AccountNodeInfoColumnsWithId, nullptr, false);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

void AccountNodePersistencySql::AddAccountNodeWithId(const AccountNodeInfo& node) {
    static const InsertStatement<AccountNodeInfo> statement(AccountNodeInfoColumnsWithId, db::InsertMode::Insert,
                                                            AccountNodeTableName());
    static const auto byId = AccountNodeSelect<AccountNodeInfo>(AccountNodeInfoColumnsWithId,
                                                                AccountNodeEquals("Id", db::FieldType::Id), false);
    const InsertedRowProbe<AccountNodeInfo> stored = [](db::Connection& connection,
                                                       const AccountNodeInfo& row) -> std::optional<int64_t> {
        // The probe answers only when the record carries an Id and a row with that Id exists. A
        // record without Id never yields an id here.
        if (row.Id.IsPresent() && SelectFirstRow(connection, byId, *MakeOptionalValueNode(row.Id))) {
            return int64_t{row.Id.Value()};
        }
        return std::nullopt;
    };
    RunInsert(*m_connection, statement, node, stored);
}

void AccountNodePersistencySql::AddAccountNodesBulk(std::span<const AccountNodeInfo> nodes) {
    // The statement is prepared for BulkInsertCollectionSize rows, 100, in one insert, which is
    // why the span must hold exactly that many nodes.
    static const InsertStatement<AccountNodeInfo> statement(AccountNodeInfoColumnsWithId, db::InsertMode::Insert,
                                                            AccountNodeTableName(), BulkInsertCollectionSize);
    BulkInsert(*m_connection, statement, "AccountNodePersistencySql", nodes);
}
