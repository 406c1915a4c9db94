/*
 * Maps StorageNodeInfo records onto the storage-node table. The visitor functions list, in one
 * place, which column each member is read from and bound to. The select, insert, update and delete
 * statements are built from them once, on first use, as function-local statics shared by every
 * instance, and run on the borrowed connection through the retried-statement helpers. Both inserts
 * pass a probe that looks the row up again, by id or by storage and name, and reports its id if it
 * is already there. ModifyStorageNode reads and merges the stored row before writing, while
 * ModifyNodeAccounts changes counters with one SQL update per call.
 */
#include "persistency/sql/StorageNodePersistencySql.h"

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "core/logging/LogRecord.h"
#include "db/Binders.h"
#include "persistency/schema/ColumnFunctions.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

// Only the three defined state bits are read back.
void VisitStorageNodeState(EntityColumnVisitor& visitor, OptionalValue<StorageNodeStateSet>& state) {
    // Maps the State column by hand because the set is stored as its raw bit value. A NULL column
    // gives an absent state, and an absent state binds NULL. For example, a stored 13 reads back
    // as 13 & 7 = 5.
    visitor.VisitWith(
        "State",
        [&](int32_t n, const db::ResultSet& row) {
            OptionalValue<uint32_t> raw;
            ReadOptionalUInt32(n, raw, row);
            if (raw.IsPresent()) {
                state = StorageNodeStateSet::FromRaw(raw.Value() & 7u);
            } else {
                state.Reset();
            }
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<uint32_t> raw;
            if (state.IsPresent()) raw = state.Value().ToRaw();
            db::BindOptionalUInt32(n, raw, statement);
        });
}

void VisitStorageNodeMode(EntityColumnVisitor& visitor, OptionalValue<StorageNodeMode::Enum>& mode) {
    // Stores the mode as its integer value and casts it back on reading; as with State, NULL and
    // absent map onto each other.
    visitor.VisitWith(
        "Mode",
        [&](int32_t n, const db::ResultSet& row) {
            OptionalValue<int32_t> raw;
            db::ReadOptionalInt32(n, raw, row);
            if (raw.IsPresent()) {
                mode = static_cast<StorageNodeMode::Enum>(raw.Value());
            } else {
                mode.Reset();
            }
        },
        [&](int32_t n, db::Statement& statement) {
            OptionalValue<int32_t> raw;
            if (mode.IsPresent()) raw = static_cast<int32_t>(mode.Value());
            db::BindOptionalInt32(n, raw, statement);
        });
}

// Every column but Id. Each statement built from it reads or binds these same columns, so a column
// added here reaches the select, the inserts and the update at once.
void VisitStorageNodeData(EntityColumnVisitor& visitor, StorageNodeInfo& node) {
    StorageNodeAccessInfo& access = node.CommonInfo;
    visitor.Visit("Name", access.Name);
    visitor.Visit("Family", access.Family);
    visitor.Visit("User", access.User);
    visitor.Visit("Password", access.Password);
    visitor.Visit("Host", access.Host);
    visitor.Visit("GatewayHost", access.GatewayHost);
    visitor.Visit("HttpGatewayHost", access.HttpGatewayHost);
    visitor.Visit("Path", access.Path);
    visitor.Visit("StorageId", access.StorageId);
    visitor.Visit("LocationId", node.LocationId);
    VisitStorageNodeState(visitor, node.StateInfo.State);
    visitor.Visit("ActiveAccounts", node.ActiveAccounts);
    visitor.Visit("TotalAccounts", node.TotalAccounts);
    visitor.Visit("UsedStorage", node.StateInfo.UsedStorage);
    visitor.Visit("TotalStorage", node.StateInfo.TotalStorage);
    visitor.Visit("PrivilegedStorage", node.StateInfo.PrivilegedStorage);
    VisitStorageNodeMode(visitor, node.ModeInfo.Mode);
    visitor.Visit("Message", node.ModeInfo.Message);
    visitor.Visit("Certificate", access.CertificateInfo.Certificate);
    visitor.Visit("CertificateStartDate", access.CertificateInfo.StartDate);
    visitor.Visit("CertificateEndDate", access.CertificateInfo.EndDate);
    visitor.Visit("CertificatePin", access.CertificateInfo.CertificatePin);
}

// Id first, then the data columns; used by the selects and by InsertStorageNode, where the caller
// supplies the id.
void VisitStorageNodeFull(EntityColumnVisitor& visitor, StorageNodeInfo& node) {
    visitor.Visit("Id", node.Id);
    VisitStorageNodeData(visitor, node);
}

// byId adds an ORDER BY Id; a null condition selects every row.
SelectStatement<StorageNodeInfo> StorageNodeSelect(db::ConditionNodePtr condition, bool byId) {
    SelectStatement<StorageNodeInfo> s(VisitStorageNodeFull, StorageNodeTableName());
    if (condition) s.Query->SetCondition(std::move(condition));
    if (byId) SetOrderByItems(*s.Query, {{StorageNodeTableName(), "Id", 0}});
    return s;
}

template <typename T>
void TakeSetNodeMember(T& stored, const T& given) {
    if (given.IsPresent()) stored = given;
}

// Overwrites each stored member for which the given record has a value, so a partial record
// changes only what it sets. Id is taken too, but the stored record was read by that same id, so
// it does not change.
void MergeStorageNode(StorageNodeInfo& stored, const StorageNodeInfo& given) {
    TakeSetNodeMember(stored.Id, given.Id);
    TakeSetNodeMember(stored.LocationId, given.LocationId);
    TakeSetNodeMember(stored.ActiveAccounts, given.ActiveAccounts);
    TakeSetNodeMember(stored.TotalAccounts, given.TotalAccounts);
    StorageNodeAccessInfo& access = stored.CommonInfo;
    const StorageNodeAccessInfo& change = given.CommonInfo;
    TakeSetNodeMember(access.StorageId, change.StorageId);
    TakeSetNodeMember(access.Name, change.Name);
    TakeSetNodeMember(access.Family, change.Family);
    TakeSetNodeMember(access.User, change.User);
    TakeSetNodeMember(access.Password, change.Password);
    TakeSetNodeMember(access.Host, change.Host);
    TakeSetNodeMember(access.Path, change.Path);
    TakeSetNodeMember(access.GatewayHost, change.GatewayHost);
    TakeSetNodeMember(access.HttpGatewayHost, change.HttpGatewayHost);
    TakeSetNodeMember(access.CertificateInfo.Certificate, change.CertificateInfo.Certificate);
    TakeSetNodeMember(access.CertificateInfo.StartDate, change.CertificateInfo.StartDate);
    TakeSetNodeMember(access.CertificateInfo.EndDate, change.CertificateInfo.EndDate);
    TakeSetNodeMember(access.CertificateInfo.CertificatePin, change.CertificateInfo.CertificatePin);
    TakeSetNodeMember(stored.StateInfo.State, given.StateInfo.State);
    TakeSetNodeMember(stored.StateInfo.UsedStorage, given.StateInfo.UsedStorage);
    TakeSetNodeMember(stored.StateInfo.TotalStorage, given.StateInfo.TotalStorage);
    TakeSetNodeMember(stored.StateInfo.PrivilegedStorage, given.StateInfo.PrivilegedStorage);
    TakeSetNodeMember(stored.ModeInfo.Mode, given.ModeInfo.Mode);
    TakeSetNodeMember(stored.ModeInfo.Message, given.ModeInfo.Message);
}

// "c = c + 1", or "c = c - 1" that stops at 0, for each counter of the scope.
std::string NodeAccountsUpdateText(NodeAccountModification::Enum operation, NodeAccountScope::Enum scope) {
    // Builds the SET item for one column. A decrement uses CASE, so the database itself never
    // writes a value below 0, even when another writer got there first.
    auto change = [&](const char* column) {
        const std::string c = column;
        if (operation == NodeAccountModification::Increment) return c + " = " + c + " + 1";
        return c + " = CASE WHEN " + c + " > 0 THEN " + c + " - 1 ELSE 0 END";
    };
    std::string text = "UPDATE " + StorageNodeTableName() + " SET ";
    if ((scope & NodeAccountScope::Active) != 0) text += change("ActiveAccounts");
    // The comma is added only when both bits are set. With Increment and both bits, the text
    // becomes "UPDATE <table> SET ActiveAccounts = ActiveAccounts + 1, TotalAccounts =
    // TotalAccounts + 1 WHERE Id = ?".
    if ((scope & NodeAccountScope::Both) == NodeAccountScope::Both) text += ", ";
    if ((scope & NodeAccountScope::Total) != 0) text += change("TotalAccounts");
    return text + " WHERE Id = ?";
}

void WarnCounterAtZero(int32_t id, NodeAccountScope::Enum scope) {
    // Prints the scope as two digits, bit 2 then bit 1, so a scope of 3 shows as 11 and a scope of
    // 1 as 01.
    LogRecordStart(LogLevel::Warning) << "Storage #" << id << " for scope " << ((scope & 2) ? "1" : "0")
                                      << ((scope & 1) ? "1" : "0")
                                      << ": Calculated modified accounts value can't be less than 0.";
}

}  // namespace

StorageNodePersistencySql::StorageNodePersistencySql(db::Connection& connection) : m_connection(&connection) {}

void StorageNodePersistencySql::InsertStorageNode(const StorageNodeInfo& node) {
    // Writes the Id column from the record, so node.Id must be set; the probe below also reads it
    // with Value().
    static const InsertStatement<StorageNodeInfo> statement(VisitStorageNodeFull, db::InsertMode::Insert,
                                                            StorageNodeTableName());
    // A repeated insert finds the node by its own id.
    InsertedRowProbe<StorageNodeInfo> probe = [this](db::Connection&,
                                                     const StorageNodeInfo& row) -> std::optional<int64_t> {
        // Only EntityNotFoundException means the row is absent; any other error from the lookup
        // leaves the probe.
        try {
            GetStorageNodeInfo(row.Id.Value());
            return row.Id.Value();
        } catch (const db::EntityNotFoundException&) {
            return std::nullopt;
        }
    };
    RunInsert(*m_connection, statement, node, probe);
}

int32_t StorageNodePersistencySql::AddStorageNode(const StorageNodeInfo& node) {
    // Leaves Id out so the database assigns it; the id returned by RunInsert is narrowed to
    // int32_t.
    static const InsertStatement<StorageNodeInfo> statement(VisitStorageNodeData, db::InsertMode::Insert,
                                                            StorageNodeTableName());
    // A repeated insert finds the node by its storage and name.
    InsertedRowProbe<StorageNodeInfo> probe = [this](db::Connection&,
                                                     const StorageNodeInfo& row) -> std::optional<int64_t> {
        try {
            // StorageId must be set on the record, since its Value() is read here together with
            // the name text.
            return GetStorageNodeInfoByName(row.CommonInfo.StorageId.Value(), GetText(row.CommonInfo.Name)).Id.Value();
        } catch (const db::EntityNotFoundException&) {
            return std::nullopt;
        }
    };
    return static_cast<int32_t>(RunInsert(*m_connection, statement, node, probe));
}

void StorageNodePersistencySql::RemoveStorageNode(int32_t id) {
    static const auto statement = [] {
        DeleteStatement s(MustAffectRow, StorageNodeTableName());
        s.Query->SetCondition(MakeEqualCondition(StorageNodeTableName(), "Id", db::FieldType::Id, 101));
        return s;
    }();
    // The id fills the one parameter of the Id condition.
    RunDelete(*m_connection, statement, *MakeIntValueNode(id));
}

void StorageNodePersistencySql::ModifyStorageNode(const StorageNodeInfo& node) {
    static const auto statement = [] {
        UpdateStatement<StorageNodeInfo> s(MustAffectRow, VisitStorageNodeData, StorageNodeTableName());
        s.Query->SetCondition(MakeEqualCondition(StorageNodeTableName(), "Id", db::FieldType::Id, 101));
        return s;
    }();
    // Throws before any write if the id has no row; node.Id must be set.
    StorageNodeInfo stored = GetStorageNodeInfo(node.Id.Value());
    MergeStorageNode(stored, node);
    // The update binds every data column from the merged record, so members the caller left absent
    // are written back with their stored values.
    RunUpdate(*m_connection, statement, *MakeOptionalValueNode(stored.Id), stored);
}

StorageNodeInfo StorageNodePersistencySql::GetStorageNodeInfo(int32_t id) {
    static const auto statement =
        StorageNodeSelect(MakeEqualCondition(StorageNodeTableName(), "Id", db::FieldType::Id, 101), false);
    // An empty result is turned into an error naming the id, rather than returned as a default
    // record.
    auto row = SelectFirstRow(*m_connection, statement, *MakeIntValueNode(id));
    if (!row) ThrowEntityNotFound(MessageStream() << "Storage Node #" << id << " not found in the database.");
    return *row;
}

StorageNodeInfo StorageNodePersistencySql::GetStorageNodeInfoByName(int32_t storageId, const std::string& name) {
    static const auto statement = StorageNodeSelect(
        MakeAndCondition(MakeEqualCondition(StorageNodeTableName(), "Name", db::FieldType::Text, 101),
                         MakeEqualCondition(StorageNodeTableName(), "StorageId", db::FieldType::Integer, 102)),
        false);
    // The name goes with the Name condition and storageId with the StorageId condition.
    auto row = SelectFirstRow(*m_connection, statement, *MakeBoundPairNode(name, storageId));
    if (!row) {
        ThrowEntityNotFound(MessageStream() << "Storage node " << name << " for storage " << storageId
                                            << " not found in the database.");
    }
    return *row;
}

IStorageNodePersistency::StorageNodeIterator StorageNodePersistencySql::EnumerateStorageNodes(int32_t storageId) {
    static const auto statement = StorageNodeSelect(
        MakeEqualCondition(StorageNodeTableName(), "StorageId", db::FieldType::Integer, 101), true);
    // Ordered by Id, since byId is true; EnumerateAllStorageNodes passes false and leaves the
    // order to the database.
    return RunSelect(*m_connection, statement, *MakeIntValueNode(storageId));
}

IStorageNodePersistency::StorageNodeIterator StorageNodePersistencySql::EnumerateStorageNodesByLocation(
    int32_t locationId) {
    static const auto statement = StorageNodeSelect(
        MakeEqualCondition(StorageNodeTableName(), "LocationId", db::FieldType::Integer, 101), true);
    return RunSelect(*m_connection, statement, *MakeIntValueNode(locationId));
}

IStorageNodePersistency::StorageNodeIterator StorageNodePersistencySql::EnumerateAllStorageNodes() {
    static const auto statement = StorageNodeSelect(nullptr, false);
    return RunSelect(*m_connection, statement, *MakeNoValueNode());
}

void StorageNodePersistencySql::ModifyNodeAccounts(int32_t id, NodeAccountModification::Enum operation,
                                                   NodeAccountScope::Enum scope) {
    // A scope with no bit of Both is refused before the database is touched.
    if ((scope & NodeAccountScope::Both) == 0) {
        throw SpecificException<105>("Node account modification scope not specified.");
    }
    // Reads the node first: an unknown id throws here, and the counters are needed for the warning
    // below.
    const StorageNodeInfo node = GetStorageNodeInfo(id);
    if (operation != NodeAccountModification::Increment && operation != NodeAccountModification::Decrement) {
        ThrowSpecificException105(MessageStream() << "Invalid node account modification operation: "
                                                  << static_cast<int32_t>(operation));
    }
    if (operation == NodeAccountModification::Decrement) {
        // The warning only reports; the update still runs, and its CASE keeps the counter at 0.
        // Example: ActiveAccounts 0, scope Active, Decrement logs the warning and the column stays
        // 0.
        const bool activeAtZero = (scope & NodeAccountScope::Active) != 0 && node.ActiveAccounts.Value() <= 0;
        const bool totalAtZero = (scope & NodeAccountScope::Total) != 0 && node.TotalAccounts.Value() <= 0;
        if (activeAtZero || totalAtZero) WarnCounterAtZero(id, scope);
    }
    const std::string text = NodeAccountsUpdateText(operation, scope);
    // The text is prepared and run inside RunStatement's callback, with the id bound to its single
    // parameter, and the callback returns the affected row count.
    const int64_t changed = RunStatement(*m_connection, [&]() -> int64_t {
        auto statement = db::PrepareSqlText(*m_connection, text);
        BindInt32(1, id, *statement);
        return statement->Execute()->GetAffectedRowCount();
    });
    // An affected count of 0 is reported as the node not being found.
    if (changed == 0) ThrowEntityNotFound(MessageStream() << "Storage Node #" << id << " not found in the database.");
}
