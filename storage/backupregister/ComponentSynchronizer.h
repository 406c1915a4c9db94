#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "codebase/TableComponents.h"
#include "storage/backupregister/CorruptionCollector.h"
#include "storage/backupregister/RemoteSliceManipulator.h"
#include "storage/backupregister/Seals.h"
#include "storage/catalog/CatalogRetries.h"

class TableStructure;

// Hands out a new catalog positioned on the register's folder each time.
class ICatalogSource {
public:
    virtual SynchronizationLegacy::CatalogPtr GetCatalog() = 0;
    virtual ~ICatalogSource() = default;
};

// The register's tables, as a command knows them.
class ITableComponentEnumerator {
public:
    virtual std::vector<TableComponents> EnumerateComponents() = 0;
    // The local folder of the component files.
    virtual std::string GetPath() = 0;
    virtual std::shared_ptr<TableStructure> GetTableStructure(const std::string& tableName) = 0;
    virtual ~ITableComponentEnumerator() = default;

    // Other names callers know these by.
    std::vector<TableComponents> GetComponents() { return EnumerateComponents(); }
    std::string GetLocalFolder() { return GetPath(); }
};

class BackupRegisterCorruptionException : public Exception {
public:
    BackupRegisterCorruptionException() : Exception("Backup register corruption detected.", 122) {}
};

// Keeps the local copy of a backup register and its remote slices in step:
// SynchronizeComponents before the register is used (keep what its seal
// vouches for, replace the rest by the remote copy), CommitComponents after
// it changed (upload changed slices, seal anew).
class ComponentSynchronizer {
public:
    ComponentSynchronizer(std::shared_ptr<ICatalogSource> localSource, std::shared_ptr<ICatalogSource> remoteSource);

    void SynchronizeComponents(ITableComponentEnumerator& enumerator, uint32_t identifierBase, bool* indexRemoved,
                               uint64_t attempts, bool deletionFlagOption);
    // Fails with BackupRegisterCorruptionException when a data component
    // holds damaged records; nothing remote is changed then.
    void CommitComponents(bool strict);

    // The registered components in identifier order.
    std::vector<BackupRegisterComponent> Components() const;

private:
    struct Consistency {
        bool consistent = false;
        bool partial = false;
    };

    Consistency IsConsistent(SynchronizationLegacy::ICatalog& local, const BackupRegisterComponent& component,
                             bool partial);
    void Register(const BackupRegisterComponent& component, uint32_t identifierBase);
    bool IsRegistered(const std::string& name, int32_t policy);
    void RemoveComponentFiles(SynchronizationLegacy::ICatalog& local, const std::string& name);
    // False when the remote copy has no slices and the local file was left as it is.
    bool DownloadSafeCopy(const BackupRegisterComponent& component, SynchronizationLegacy::ICatalog& remote,
                          uint64_t attempts);
    bool DownloadOnce(const BackupRegisterComponent& component, SynchronizationLegacy::ICatalog& remote,
                      uint64_t attempts);
    void CommitAction(bool strict, BackupRegisterCorruptionCollector& collector);
    bool FindCorruption(const std::vector<BackupRegisterComponent>& components, bool strict,
                        BackupRegisterCorruptionCollector& collector, std::vector<bool>& damaged);
    void CommitComponent(const BackupRegisterComponent& component, SynchronizationLegacy::ICatalog& remote,
                         const SealRecord& seal, BackupRegisterCorruptionCollector& collector, bool strict);

    std::map<uint32_t, BackupRegisterComponent> m_components;
    uint32_t m_counter = 0;
    mutable std::recursive_mutex m_lock;
    std::unique_ptr<SortedFileList> m_remoteSlices;
    std::shared_ptr<ICatalogSource> m_localSource;
    std::shared_ptr<ICatalogSource> m_remoteSource;
};
