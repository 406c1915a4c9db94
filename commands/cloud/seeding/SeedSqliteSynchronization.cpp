/*
 * Synchronizes a seed whose backup register is read live through the home node's restore service,
 * using CabinetPersistencyLiveBR. The highest cabinet identifier is compared before and after the
 * storage nodes are copied, to detect outside changes.
 */
#include <memory>

#include "commands/cloud/seeding/SeedRestoreClient.h"
#include "commands/cloud/seeding/SeedSynchronization.h"
#include "storage/livebr/CabinetPersistencyLiveBR.h"

SeedSynchronizationOutcome SeedSynchronizer::SynchronizeSqliteStorage(const std::string& seedFolder,
                                                                      const StorageNodeEndpoint& home,
                                                                      const std::string& account,
                                                                      const std::string& password) {
    const std::unique_ptr<RestoreManager::SyncClient> client =
        MakeSeedRestoreClient(home, account, password, ProxySettings());
    CabinetPersistencyLiveBR cabinets(client.get());
    const int32_t before = GetLastCabinetId(cabinets);
    if (!SynchronizeStorageNodes(seedFolder, cabinets)) return SeedSynchronizationOutcome::StorageNodeFailed;
    const int32_t after = GetLastCabinetId(cabinets);
    // A higher identifier afterwards, for example 41 before and 43 after, gives StorageChanged; an
    // equal or lower one gives Succeeded. No offline revision marker is written on this path.
    return after > before ? SeedSynchronizationOutcome::StorageChanged : SeedSynchronizationOutcome::Succeeded;
}
