/*
 * Stores and fetches two kinds of per-account rows, deployment history and encryption key
 * fingerprints, each in its own table keyed by AccountId. Both classes hold the connection passed
 * at construction and build their statements once, as function-local statics, on first use.
 * Inserts go through RunInsert with a probe that looks for an existing row of the same account,
 * and lookups take the first row for the AccountId or throw an entity-not-found exception.
 */
#include "persistency/sql/AccountKeyPersistencySql.h"

#include "base/MessageStream.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "persistency/schema/SchemaNames.h"
#include "persistency/sql/RetriedStatements.h"
#include "persistency/sql/SqlConditions.h"

namespace {

void VisitAutoDeploymentHistory(EntityColumnVisitor& visitor, AutoDeploymentHistoryInfo& info) {
    visitor.Visit("AccountId", info.AccountId);
    visitor.Visit("DeploymentKey", info.DeploymentKey);
}

void VisitKeyFingerprint(EntityColumnVisitor& visitor, EncryptionKeyFingerprintInfo& info) {
    visitor.Visit("AccountId", info.AccountId);
    visitor.Visit("Fingerprint", info.Fingerprint);
    visitor.Visit("Salt", info.Salt);
}

// The condition is AccountId = ?101, which is why callers bind one integer value node.
template <typename R>
SelectStatement<R> AccountKeySelect(ColumnFunction<R> columns, const std::string& table) {
    SelectStatement<R> s(columns, table);
    s.Query->SetCondition(MakeEqualCondition(table, "AccountId", db::FieldType::Id, 101));
    return s;
}

// The row of the record's account, for a repeated insert: one row per account.
template <typename R>
InsertedRowProbe<R> AccountKeyProbe(const SelectStatement<R>& select) {
    // The probe holds a reference to the select, which is a function-local static in each caller
    // and so outlives every probe made from it.
    return [&select](db::Connection& connection, const R& record) -> std::optional<int64_t> {
        // Any existing row of the account yields 0, and no row yields nullopt; no key of the found
        // row is read.
        if (SelectFirstRow(connection, select, *MakeIntValueNode(record.AccountId))) return 0;
        return std::nullopt;
    };
}

}  // namespace

AutoDeploymentHistoryPersistencySql::AutoDeploymentHistoryPersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

void AutoDeploymentHistoryPersistencySql::AddAutoDeploymentHistory(const AutoDeploymentHistoryInfo& info) {
    // Built once per process, on the first call, and then shared by every later insert.
    static const InsertStatement<AutoDeploymentHistoryInfo> statement(
        VisitAutoDeploymentHistory, db::InsertMode::Insert, AutoDeploymentHistoryTableName());
    // Add and Get each keep their own static select for the same table, with the same condition.
    static const auto select = AccountKeySelect<AutoDeploymentHistoryInfo>(VisitAutoDeploymentHistory,
                                                                           AutoDeploymentHistoryTableName());
    RunInsert(*m_connection, statement, info, AccountKeyProbe(select));
}

AutoDeploymentHistoryInfo AutoDeploymentHistoryPersistencySql::GetAutoDeploymentHistoryByAccountId(
    int32_t accountId) {
    static const auto select = AccountKeySelect<AutoDeploymentHistoryInfo>(VisitAutoDeploymentHistory,
                                                                           AutoDeploymentHistoryTableName());
    // Only the first matching row is used, even if the table holds more than one for the account.
    auto row = SelectFirstRow(*m_connection, select, *MakeIntValueNode(accountId));
    if (!row) {
        // ThrowEntityNotFound is called instead of returning, so callers never receive an empty
        // record.
        ThrowEntityNotFound(MessageStream() << "AutoDeploymentHistoryInfo for AccountId #" << accountId
                                            << " not found in the database");
    }
    return *row;
}

EncryptionKeyFingerprintPersistencySql::EncryptionKeyFingerprintPersistencySql(db::Connection& connection)
    : m_connection(&connection) {}

void EncryptionKeyFingerprintPersistencySql::AddEncryptionKeyFingerprint(const EncryptionKeyFingerprintInfo& info) {
    // Built the same way as the deployment history insert, with the fingerprint columns and table.
    static const InsertStatement<EncryptionKeyFingerprintInfo> statement(
        VisitKeyFingerprint, db::InsertMode::Insert, EncryptionKeyFingerprintTableName());
    static const auto select =
        AccountKeySelect<EncryptionKeyFingerprintInfo>(VisitKeyFingerprint, EncryptionKeyFingerprintTableName());
    // The probe reports a repeated insert for any account that already has a fingerprint row,
    // whatever its Fingerprint or Salt.
    RunInsert(*m_connection, statement, info, AccountKeyProbe(select));
}

EncryptionKeyFingerprintInfo EncryptionKeyFingerprintPersistencySql::GetEncryptionKeyFingerprintByAccountId(
    int32_t accountId) {
    static const auto select =
        AccountKeySelect<EncryptionKeyFingerprintInfo>(VisitKeyFingerprint, EncryptionKeyFingerprintTableName());
    // As with deployment history, only the first matching row is returned.
    auto row = SelectFirstRow(*m_connection, select, *MakeIntValueNode(accountId));
    if (!row) {
        ThrowEntityNotFound(MessageStream() << "EncryptionKeyFingerprintInfo with AccountId #" << accountId
                                            << " not found in the database");
    }
    return *row;
}
