/*
 * Declares the value types and interfaces of unattended installation: creating an account from
 * statistics, taking over an existing account, reinstalling, and uploading or verifying an
 * encryption key hash. CreateAccount reports through a status enum and fills the result struct it
 * is given. TakeoverAccount and VerifyEncryptionKey return their own status enums.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/StatisticsValues.h"

using OptionalText = std::optional<std::string>;

// Every member is optional, so an unset value can be told apart from an empty text.
struct UnattendedAccountCreationResult {
    OptionalText User;
    OptionalText Password;
    OptionalText EncryptionKey;
};

// The values are fixed explicitly and start at 1.
enum class UnattendedAccountCreationStatus : int32_t { Created = 1, Refused = 2 };

namespace AccountTakeoverHelper {
enum class Status : int32_t { Other = 0, TakenOver = 1, NotAllowed = 2 };
}

// Unknown is 0, the value that a value-initialized EncryptionKeyStatus holds.
enum class EncryptionKeyStatus : int32_t {
    Unknown = 0,
    Accepted = 1,
    InvalidParameter = 2,
    Aborted = 3,
};

class IUnattendedInstallationService {
public:
    // The account name, password and partner id are plain strings that are always present; every
    // other member may be left unset.
    struct TakeoverParameters {
        std::string AccountName;
        std::string AccountPassword;
        std::string PartnerUid;
        OptionalText EncryptionKey;
        // Sent only with the encryption key, and then required.
        OptionalText EncryptionKeyHash;
        OptionalText ProfileId;
        OptionalText ProfileName;
        OptionalText ProductId;
        OptionalText ProductName;
        OptionalText Labels;
        OptionalText AccountNameAlias;
    };

    // A node's refusal (HTTP 500) gives Refused and leaves the result alone.
    virtual UnattendedAccountCreationStatus CreateAccount(const StatisticsValues& statistics,
                                                          const OptionalText& labels,
                                                          const std::string& signingKey,
                                                          UnattendedAccountCreationResult& result) = 0;
    // Returns TakenOver or throws.
    virtual AccountTakeoverHelper::Status TakeoverAccount(const TakeoverParameters& parameters) = 0;
    // The account's encryption key, unscrambled.
    virtual std::string Reinstall(const std::string& passphrase) = 0;
    // The virtual destructor lets an owner delete an implementation through this interface.
    virtual ~IUnattendedInstallationService() = default;
};

class IEncryptionKeyService {
public:
    // Both methods take the hash of the key, never the key itself.
    virtual void UploadEncryptionKey(const std::string& encryptionKeyHash) = 0;
    virtual EncryptionKeyStatus VerifyEncryptionKey(const std::string& encryptionKeyHash) = 0;
    virtual ~IEncryptionKeyService() = default;
};
