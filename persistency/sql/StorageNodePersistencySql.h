#pragma once

#include <cstdint>
#include <string>

#include "db/Connection.h"
#include "persistency/interfaces/IStorageNodePersistency.h"

// The storage nodes in the table "StorageNode". Passwords are stored as
// given: callers go through StorageNodePersistencyEncodingDecorator, which
// encodes them. The connection is borrowed.
class StorageNodePersistencySql : public IStorageNodePersistency {
public:
    explicit StorageNodePersistencySql(db::Connection& connection);

    void InsertStorageNode(const StorageNodeInfo& node) override;
    int32_t AddStorageNode(const StorageNodeInfo& node) override;
    void RemoveStorageNode(int32_t id) override;
    // Reads the node, takes the set members and writes it back (two
    // statements; a change made between them by another writer is lost).
    void ModifyStorageNode(const StorageNodeInfo& node) override;
    StorageNodeInfo GetStorageNodeInfo(int32_t id) override;
    StorageNodeInfo GetStorageNodeInfoByName(int32_t storageId, const std::string& name) override;
    // In Id order.
    StorageNodeIterator EnumerateStorageNodes(int32_t storageId) override;
    StorageNodeIterator EnumerateStorageNodesByLocation(int32_t locationId) override;
    StorageNodeIterator EnumerateAllStorageNodes() override;
    // Each counter changes in the database in one statement ("c = c + 1"),
    // so concurrent changes are all counted; a counter never goes below 0
    // (a decrement at 0 logs a warning and leaves it).
    void ModifyNodeAccounts(int32_t id, NodeAccountModification::Enum operation,
                            NodeAccountScope::Enum scope) override;

    // The names the callers of the SQL side use.
    void AddStorageNodeWithId(const StorageNodeInfo& node) { InsertStorageNode(node); }
    void UpdateStorageNode(const StorageNodeInfo& node) { ModifyStorageNode(node); }

private:
    db::Connection* m_connection;
};
