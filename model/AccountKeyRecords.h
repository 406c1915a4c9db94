#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/logging/OptionalValue.h"
#include "core/logging/UnixTime.h"

// The key an account's automatic deployment was made with.
struct AutoDeploymentHistoryInfo {
    int32_t AccountId = 0;
    std::string DeploymentKey;

    friend bool operator==(const AutoDeploymentHistoryInfo&, const AutoDeploymentHistoryInfo&) = default;
};

// The fingerprint of an account's encryption key and the salt it was made
// with; stored as given, never computed here.
struct EncryptionKeyFingerprintInfo {
    int32_t AccountId = 0;
    std::string Fingerprint;
    std::string Salt;

    friend bool operator==(const EncryptionKeyFingerprintInfo&, const EncryptionKeyFingerprintInfo&) = default;
};

// The key is secret: only the account is printed.
inline std::ostream& operator<<(std::ostream& out, const AutoDeploymentHistoryInfo& info) {
    return out << "AutoDeploymentHistoryInfo(AccountId: " << info.AccountId << ")";
}

inline std::ostream& operator<<(std::ostream& out, const EncryptionKeyFingerprintInfo& info) {
    return out << "EncryptionKeyFingerprintInfo(AccountId: " << info.AccountId << ", Fingerprint: "
               << info.Fingerprint << ", Salt: " << info.Salt << ")";
}
