#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "codebase/CodeBaseTableFactory.h"
#include "commands/cloud/seeding/SeedingProgressTracker.h"
#include "core/config/ProxySettings.h"
#include "core/util/StorageNodeEndpoint.h"
#include "persistency/interfaces/ICabinetPersistency.h"
#include "service/restore/RestoreSyncClient.h"
#include "storage/backupregister/ComponentSynchronizer.h"
#include "storage/cabinets/ICabinetLocator.h"

class RemoteCatalogsFactory;

// Where the cabinet records of a seeded device come from.
enum class SeedingConfiguration : int32_t {
    LocalBackupRegister = 0,
    RemoteBackupRegister = 1,
    LiveBackupRegister = 2,
};

// The two register tables the command works with, "c" and "cl", data files
// only, in the working register folder.
class BackupRegisterComponentList : public ITableComponentEnumerator {
public:
    explicit BackupRegisterComponentList(std::string folder) : m_folder(std::move(folder)) {}
    std::vector<TableComponents> EnumerateComponents() override;
    std::string GetPath() override { return m_folder; }
    std::shared_ptr<TableStructure> GetTableStructure(const std::string& tableName) override;

private:
    std::string m_folder;
};

// The cabinet source of one run with what keeps it alive.
struct SeedingCabinetSource {
    std::unique_ptr<CodeBaseDatabase> database;
    std::unique_ptr<RestoreManager::SyncClient> restoreClient;
    std::shared_ptr<CabinetPersistency> cabinets;
};

// 0 when the seed register folder holds both tables; else 2 when the
// account has a live register folder on the home node; else 1.
SeedingConfiguration DetectSeedingConfiguration(const std::string& seedRegisterFolder, RemoteCatalogsFactory& remote,
                                                const StorageNodeEndpoint& home);

// The cabinet records of the configuration; configurations 0 and 1 read
// them from a copy of the tables in the work folder.
SeedingCabinetSource CreateSeedingCabinetSource(SeedingConfiguration configuration, RemoteCatalogsFactory& remote,
                                                const StorageNodeEndpoint& home, const std::string& seedRegister,
                                                const std::string& workFolder,
                                                const std::string& deviceName, const std::string& devicePassword,
                                                const ProxySettings& proxy);

// Bytes per location of the seed cabinets that match their records.
PlannedSizes CollectPlannedSizes(ICabinetLocator& seedStore, CabinetPersistency& cabinets);
