#pragma once

#include <cstdint>

#include "base/Fraction.h"

// The storage reserved for account nodes, kept in whole mebibytes.
class IReservedStoragePersistency {
public:
    // Sets the node's reservation (cut to whole mebibytes, so under one
    // mebibyte stores 0); a size without a whole byte removes it.
    virtual void ReserveStorageOnAccountNode(int32_t accountNodeId, const Fraction& bytes) = 0;
    // The sum over the account nodes on the storage node, in bytes; 0 when
    // there is nothing to sum.
    virtual Fraction GetStorageNodeReservedStorage(int32_t storageNodeId) = 0;
    virtual ~IReservedStoragePersistency() = default;
};
