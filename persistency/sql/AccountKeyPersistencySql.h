#pragma once

#include <cstdint>

#include "db/Connection.h"
#include "persistency/interfaces/IAutoDeploymentHistoryPersistency.h"
#include "persistency/interfaces/IEncryptionKeyFingerprintPersistency.h"

// An account's deployment key in the table "AutoDeploymentHistory", one row
// per account, only added. The connection is borrowed.
class AutoDeploymentHistoryPersistencySql : public IAutoDeploymentHistoryPersistency {
public:
    explicit AutoDeploymentHistoryPersistencySql(db::Connection& connection);

    // An account that is not stored is db::ForeignKeyConstraintException at
    // this statement, on SQLite too.
    void AddAutoDeploymentHistory(const AutoDeploymentHistoryInfo& info) override;
    AutoDeploymentHistoryInfo GetAutoDeploymentHistoryByAccountId(int32_t accountId) override;

private:
    db::Connection* m_connection;
};

// An account's key fingerprint and salt in the table
// "EncryptionKeyFingerprint", one row per account, only added, stored as
// given. The connection is borrowed.
class EncryptionKeyFingerprintPersistencySql : public IEncryptionKeyFingerprintPersistency {
public:
    explicit EncryptionKeyFingerprintPersistencySql(db::Connection& connection);

    void AddEncryptionKeyFingerprint(const EncryptionKeyFingerprintInfo& info) override;
    EncryptionKeyFingerprintInfo GetEncryptionKeyFingerprintByAccountId(int32_t accountId) override;

private:
    db::Connection* m_connection;
};
