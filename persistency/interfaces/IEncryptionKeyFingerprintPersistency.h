#pragma once

#include <cstdint>

#include "model/AccountKeyRecords.h"

// One encryption-key fingerprint and salt per account.
class IEncryptionKeyFingerprintPersistency {
public:
    virtual ~IEncryptionKeyFingerprintPersistency() = default;
    // A second record for the same account is a unique-constraint failure.
    virtual void AddEncryptionKeyFingerprint(const EncryptionKeyFingerprintInfo& info) = 0;
    // Throws DatabaseEntityNotFoundException when the account has none.
    virtual EncryptionKeyFingerprintInfo GetEncryptionKeyFingerprintByAccountId(int32_t accountId) = 0;

    EncryptionKeyFingerprintInfo GetEncryptionKeyFingerprint(int32_t accountId) {
        return GetEncryptionKeyFingerprintByAccountId(accountId);
    }
};
