/*
 * Declares the single-table persistency for storage-node environment reports. Each instance owns
 * its own CodeBase environment and table, both made in the constructor and torn down in the
 * destructor, and copying is deleted so that ownership stays single.
 */
#pragma once

#include <memory>

#include "codebase/CodeBaseTable.h"
#include "codebase/CodeBaseTableFactory.h"
#include "core/logging/ThreadGuard.h"
#include "persistency/codebase/ICodeBaseTableOpener.h"
#include "persistency/interfaces/IStorageNodeEnvironmentPersistency.h"

// Storage nodes' software reports in the table "storage_node_environment",
// only appended and read. Open never converts.
class StorageNodeEnvironmentPersistencyCodeBase : public IStorageNodeEnvironmentPersistency,
                                                  public ICodeBaseTableOpener {
public:
    explicit StorageNodeEnvironmentPersistencyCodeBase(const CodeBaseTableFactory& factory);
    ~StorageNodeEnvironmentPersistencyCodeBase() override;
    StorageNodeEnvironmentPersistencyCodeBase(const StorageNodeEnvironmentPersistencyCodeBase&) = delete;
    StorageNodeEnvironmentPersistencyCodeBase& operator=(const StorageNodeEnvironmentPersistencyCodeBase&) = delete;

    // The history argument is ignored; the table is opened with its fixed structure only.
    void Open(std::unique_ptr<TableStructureHistory> history) override;

    int32_t AddStorageNodeEnvironment(const StorageNodeEnvironmentInfo& report) override;
    std::unique_ptr<IForwardIterator<StorageNodeEnvironmentInfo>> EnumerateStorageNodeEnvironments() override;

private:
    void EnsureOpen();

    // Lets Open assert that it runs on the thread that built the object.
    ThreadGuard m_threadGuard;
    std::unique_ptr<CodeBaseEnvironment> m_environment;
    std::shared_ptr<CodeBaseTable> m_table;
};
