#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "model/Enumerations.h"
#include "model/RecordBasics.h"

// Positions of an account node's flag set.
namespace AccountNodeFlags {
enum Enum : int32_t { Undefined = -1, Locked = 0, Count = 1 };
}  // namespace AccountNodeFlags

using AccountNodeFlagSet = EnumBitSet<AccountNodeFlags::Enum, AccountNodeFlags::Count>;

// The binding of an account to a storage node that holds its data.
struct AccountNodeInfo {
    OptionalValue<int32_t> Id;
    int32_t AccountId = 0;
    int32_t StorageNodeId = 0;
    std::string StorageNodeGuid;
    StorageNodeRole::Enum NodeRole = StorageNodeRole::Home;
    OptionalValue<AccountNodeFlagSet> Flags;
    OptionalValue<int32_t> Priority;
    OptionalValue<int64_t> ReservedStorage_Obsolete;

    // True when Flags is specified and holds Locked.
    bool IsLocked() const {
        return Flags.IsPresent() && Flags.Value().Test(AccountNodeFlags::Locked);
    }

    friend bool operator==(const AccountNodeInfo&, const AccountNodeInfo&) = default;
};

std::ostream& operator<<(std::ostream& stream, const AccountNodeInfo& node);
