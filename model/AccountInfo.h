#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

#include "model/RecordBasics.h"

namespace AccountType {
enum Enum : int32_t { Undefined = 0, Halvorn = 1, CloudToCloud = 2 };
}  // namespace AccountType

// Positions of an account's flag set.
namespace AccountFlags {
enum Enum : int32_t { Undefined = -1, Managed_Obsolete = 0, Trial = 1, AutoDeployed = 2, Count = 3 };
}  // namespace AccountFlags

using AccountFlagSet = EnumBitSet<AccountFlags::Enum, AccountFlags::Count>;

// One backup account.
struct AccountInfo {
    OptionalValue<int32_t> Id;
    NameText Name;
    NameText NameAlias;
    NameText Password;
    NameText Token;
    OptionalValue<AccountType::Enum> Type;
    OptionalValue<int32_t> PartnerId;
    OptionalValue<int32_t> ProductId;
    OptionalValue<int32_t> LocationId;
    OptionalValue<UnixTime> CreationTime;
    OptionalValue<UnixTime> ExpirationTime;
    OptionalValue<int64_t> ExpectedBackupSize;
    OptionalValue<AccountFlagSet> Flags;
    // The account's own feature values, carried unchanged.
    OptionalValue<std::string> Features;
    OptionalValue<int32_t> StorageLocationId;
    OptionalValue<UnixTime> RemovalTime;
    OptionalValue<int32_t> AccountGroupId;
    OptionalValue<int32_t> OwnUserId;
    OptionalValue<int32_t> StorageId;
    OptionalValue<int32_t> ProfileId;

    friend bool operator==(const AccountInfo&, const AccountInfo&) = default;
};

// One entry of an account statistics listing.
struct AccountStatisticsInfo {
    OptionalValue<int32_t> AccountId;
    OptionalValue<int32_t> PartnerId;
    OptionalValue<AccountFlagSet> Flags;
    // Statistics values keyed by the short codes of the statistics fields.
    std::map<std::string, std::string> Settings;

    friend bool operator==(const AccountStatisticsInfo&, const AccountStatisticsInfo&) = default;
};

// What the management service returns for a newly added account.
struct AddAccountInfo {
    int32_t Id = 0;
    std::string Name;
    std::string Password;
    std::string Token;
    // The short-link word for downloading the client, and its PIN.
    OptionalValue<std::string> Verb;
    OptionalValue<int32_t> VerbPin;

    friend bool operator==(const AddAccountInfo&, const AddAccountInfo&) = default;
};

// The field form of an account (the migration names a failed record by it);
// the password and the token show as runs of '*'.
std::ostream& operator<<(std::ostream& stream, const AccountInfo& account);
// Text forms for logs and diagnostics; passwords and tokens show as "***".
std::ostream& operator<<(std::ostream& stream, const AccountStatisticsInfo& statistics);
std::ostream& operator<<(std::ostream& stream, const AddAccountInfo& added);
