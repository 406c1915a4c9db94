#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/IForwardIterator.h"
#include "model/StorageNodeInfo.h"

// How ModifyNodeAccounts changes a count.
namespace NodeAccountModification {
enum Enum : int32_t { Increment = 0, Decrement = 1 };
}  // namespace NodeAccountModification

// Which counts ModifyNodeAccounts changes: bit 0 the active accounts, bit 1
// the total accounts.
namespace NodeAccountScope {
enum Enum : int32_t { None = 0, Active = 1, Total = 2, Both = 3 };
}  // namespace NodeAccountScope

// The storage nodes (servers that hold the accounts' data). A missing node is
// reported by DatabaseEntityNotFoundException. The node's access password is
// a secret: never put it into a log line or a message.
class IStorageNodePersistency {
public:
    using StorageNodeIterator = std::unique_ptr<IForwardIterator<StorageNodeInfo>>;

    // Stores the node under its own Id.
    virtual void InsertStorageNode(const StorageNodeInfo& node) = 0;
    // The record's own Id is ignored; returns the new node's id.
    virtual int32_t AddStorageNode(const StorageNodeInfo& node) = 0;
    virtual void RemoveStorageNode(int32_t id) = 0;
    // Writes the members the record specifies; its Id names the node.
    virtual void ModifyStorageNode(const StorageNodeInfo& node) = 0;
    virtual StorageNodeInfo GetStorageNodeInfo(int32_t id) = 0;
    virtual StorageNodeInfo GetStorageNodeInfoByName(int32_t storageId, const std::string& name) = 0;
    // The nodes of one storage in name order.
    virtual StorageNodeIterator EnumerateStorageNodes(int32_t storageId) = 0;
    virtual StorageNodeIterator EnumerateStorageNodesByLocation(int32_t locationId) = 0;
    virtual StorageNodeIterator EnumerateAllStorageNodes() = 0;
    // Adds or subtracts one; a count never goes below 0.
    virtual void ModifyNodeAccounts(int32_t id, NodeAccountModification::Enum operation,
                                    NodeAccountScope::Enum scope) = 0;
    virtual ~IStorageNodePersistency() = default;
};
