#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "persistency/interfaces/IStorageNodePersistency.h"

// Keeps storage-node passwords out of the database in plain text: encodes a
// copy of every record written (under the key material "StoredSecretKeyText")
// and decodes every record read. Nothing else is touched, and the password
// never reaches a log or a message here. Owns the wrapped persistency.
class StorageNodePersistencyEncodingDecorator : public IStorageNodePersistency {
public:
    explicit StorageNodePersistencyEncodingDecorator(std::unique_ptr<IStorageNodePersistency> wrapped);

    void InsertStorageNode(const StorageNodeInfo& node) override;
    int32_t AddStorageNode(const StorageNodeInfo& node) override;
    void RemoveStorageNode(int32_t id) override;
    // An absent password leaves the stored one as it is.
    void ModifyStorageNode(const StorageNodeInfo& node) override;
    StorageNodeInfo GetStorageNodeInfo(int32_t id) override;
    StorageNodeInfo GetStorageNodeInfoByName(int32_t storageId, const std::string& name) override;
    StorageNodeIterator EnumerateStorageNodes(int32_t storageId) override;
    StorageNodeIterator EnumerateStorageNodesByLocation(int32_t locationId) override;
    StorageNodeIterator EnumerateAllStorageNodes() override;
    // The wrapped persistency rewrites the stored (encoded) password as it is.
    void ModifyNodeAccounts(int32_t id, NodeAccountModification::Enum operation,
                            NodeAccountScope::Enum scope) override;

private:
    std::unique_ptr<IStorageNodePersistency> m_wrapped;
};
