#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/logging/ThreadGuard.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IStorageNodePersistency.h"

// The storage nodes in the table "storage_node". Open converts files of the
// six older structures; the other operations only open. Used on the thread
// that made it. Never logs the node's password.
class StorageNodePersistencyCodeBase final : public ICodeBaseTableOpener, public IStorageNodePersistency {
public:
    StorageNodePersistencyCodeBase(const CodeBaseTableFactory& factory, bool flushAfterEachChange);
    ~StorageNodePersistencyCodeBase() override;
    StorageNodePersistencyCodeBase(const StorageNodePersistencyCodeBase&) = delete;
    StorageNodePersistencyCodeBase& operator=(const StorageNodePersistencyCodeBase&) = delete;

    // Converts with the class's own history; the argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    void InsertStorageNode(const StorageNodeInfo& node) override;
    int32_t AddStorageNode(const StorageNodeInfo& node) override;
    void RemoveStorageNode(int32_t id) override;
    void ModifyStorageNode(const StorageNodeInfo& node) override;
    StorageNodeInfo GetStorageNodeInfo(int32_t id) override;
    StorageNodeInfo GetStorageNodeInfoByName(int32_t storageId, const std::string& name) override;
    StorageNodeIterator EnumerateStorageNodes(int32_t storageId) override;
    StorageNodeIterator EnumerateStorageNodesByLocation(int32_t locationId) override;
    StorageNodeIterator EnumerateAllStorageNodes() override;
    void ModifyNodeAccounts(int32_t id, NodeAccountModification::Enum operation,
                            NodeAccountScope::Enum scope) override;

    void Flush();

private:
    void EnsureOpen();
    void FindNode(int32_t id, const char* ending);
    void AppendNode(int32_t id, const StorageNodeInfo& node);

    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
    ThreadGuard m_threadGuard;
    bool m_flushAfterEachChange;
};
