#pragma once

#include <cstdint>

#include "model/AccountInfo.h"
#include "model/RecordBasics.h"

// Where an account's data lives now: the account nodes that hold its cabinets
// and its home, and the storage nodes under them.
struct AccountPlacement {
    OptionalValue<int32_t> CabinetAccountNodeId;
    OptionalValue<int32_t> HomeAccountNodeId;
    OptionalValue<int32_t> CabinetStorageNodeId;
    OptionalValue<int32_t> HomeStorageNodeId;

    friend bool operator==(const AccountPlacement&, const AccountPlacement&) = default;
};

// Older name of the same record.
using AccountNodeIds = AccountPlacement;

// An account with its placement, as the migration reads it and the rollback
// stores it.
struct AccountInfoWithPlacement {
    AccountInfo Account;
    AccountPlacement Placement;

    friend bool operator==(const AccountInfoWithPlacement&, const AccountInfoWithPlacement&) = default;
};
