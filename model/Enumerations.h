#pragma once

#include <cstdint>
#include <string>

#include "model/EnumBitSet.h"

// The protocol over which a management session talks to the service.
namespace ManagementProtocol {
enum Enum : int32_t { Soap = 0, Json = 1 };

// Throws SpecificException<105> for any other value.
std::string ToString(Enum protocol);
}  // namespace ManagementProtocol

// Positions of a storage node's state set.
namespace StorageNodeState {
enum Enum : int32_t { Undefined = -1, Online = 0, Full = 1, Migrated = 2, Count = 3 };
}  // namespace StorageNodeState

using StorageNodeStateSet = EnumBitSet<StorageNodeState::Enum, StorageNodeState::Count>;

// "Online" gives {Online}, "Offline" the empty set; any other text (case
// counts) throws SpecificException<105>.
StorageNodeStateSet StorageNodeStateFromString(const std::string& text);
// "Online" when the Online position is set, otherwise "Offline".
std::string StorageNodeStateToString(const StorageNodeStateSet& state);

// What a storage node is to an account.
namespace StorageNodeRole {
enum Enum : int32_t { Undefined = 0, Home = 1, Cabs = 2, Reserve = 3, Temporary = 4 };
}  // namespace StorageNodeRole

// "Undefined" after an assertion for 0 and values outside the enumeration.
std::string StorageNodeRoleToString(StorageNodeRole::Enum role);

// The event a storage node reports about its own software.
namespace StorageNodeIntention {
enum Enum : int32_t {
    Undefined = 0,
    InstallStarted = 1,
    InstallSucceeded = 2,
    InstallFailed = 3,
    UpdateStarted = 4,
    UpdateSucceeded = 5,
    UpdateFailed = 6,
    AutoupdateStarted = 7,
    AutoupdateSucceeded = 8,
    AutoupdateFailed = 9,
};
}  // namespace StorageNodeIntention

// Undefined (after an assertion) for any text but the nine names, "Undefined" included.
StorageNodeIntention::Enum StorageNodeIntentionFromString(const std::string& text);
// "Undefined" (after an assertion) for 0 and values outside the enumeration.
std::string StorageNodeIntentionToString(StorageNodeIntention::Enum intention);
