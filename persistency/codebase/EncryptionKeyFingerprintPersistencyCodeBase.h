#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/util/IForwardIterator.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IEncryptionKeyFingerprintPersistency.h"

// Accounts' encryption-key fingerprints and salts in the table
// "encryption_key_fingerprint", one record per account. Plain class: the
// caller keeps it and its enumerators on one thread. Fingerprints and salts are never put
// into a message.
class EncryptionKeyFingerprintPersistencyCodeBase : public IEncryptionKeyFingerprintPersistency,
                                                 public ICodeBaseTableOpener {
public:
    explicit EncryptionKeyFingerprintPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~EncryptionKeyFingerprintPersistencyCodeBase() override;
    EncryptionKeyFingerprintPersistencyCodeBase(const EncryptionKeyFingerprintPersistencyCodeBase&) = delete;
    EncryptionKeyFingerprintPersistencyCodeBase& operator=(const EncryptionKeyFingerprintPersistencyCodeBase&) = delete;

    // The argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    void AddEncryptionKeyFingerprint(const EncryptionKeyFingerprintInfo& info) override;
    EncryptionKeyFingerprintInfo GetEncryptionKeyFingerprintByAccountId(int32_t accountId) override;
    // Every record by ascending account (for the migration).
    std::unique_ptr<IForwardIterator<EncryptionKeyFingerprintInfo>> EnumerateEncryptionKeyFingerprints();

private:
    void EnsureOpen();

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};
