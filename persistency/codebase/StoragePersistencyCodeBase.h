/*
 * Declares the storage persistency that keeps StorageInfo records in one code-base table, serving
 * IStoragePersistency for the operations and ICodeBaseTableOpener for Open.
 */
#pragma once

#include <memory>
#include <string>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/logging/ThreadGuard.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IStoragePersistency.h"

// Storages in the table "storage". Open converts the older structure
// without trigger texts (they start empty).
class StoragePersistencyCodeBase : public IStoragePersistency, public ICodeBaseTableOpener {
public:
    // flushAfterEachChange applies to the edits of remove and modify; add always flushes.
    StoragePersistencyCodeBase(const CodeBaseTableFactory& factory, bool flushAfterEachChange);
    ~StoragePersistencyCodeBase() override;
    // Copying is deleted because the object owns its environment and the table created in it.
    StoragePersistencyCodeBase(const StoragePersistencyCodeBase&) = delete;
    StoragePersistencyCodeBase& operator=(const StoragePersistencyCodeBase&) = delete;

    // Converts with the class's own history; the argument is not used.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddStorage(const StorageInfo& storage) override;
    void RemoveStorage(int32_t id) override;
    void ModifyStorage(int32_t id, const StorageInfo& changes) override;
    StorageInfo GetStorageInfo(int32_t id) override;
    StorageInfo GetStorageInfoByName(int32_t partnerId, const std::string& name) override;
    StorageIterator EnumerateStorages(int32_t partnerId) override;
    StorageIterator EnumerateAllStorages() override;

private:
    // Called at the start of each operation except Open.
    void EnsureOpen();
    void SeekStorage(int32_t id);

    // Must stay declared before m_table, which the constructor creates inside it.
    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
    // Checked only in Open.
    ThreadGuard m_threadGuard;
    bool m_flushAfterEachChange;
};
