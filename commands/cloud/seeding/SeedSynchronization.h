#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "core/config/Settings.h"
#include "core/util/StorageNodeEndpoint.h"
#include "storage/factories/ICatalogFactory.h"

class BackgroundFileCommits;
class CabinetPersistency;
class RemoteCatalogsFactory;
class ICommunicationEndpointProvider;
class HttpManagementService;

// How one download attempt of an offline seed ended.
enum class SeedSynchronizationOutcome : int32_t {
    HomeNodeFailed = 0,
    StorageNodeFailed = 1,
    StorageChanged = 2,
    Succeeded = 3,
};

// Where the account's backup register is kept on its home node.
enum class SeedRegisterFormat : int32_t {
    CodeBase = 0,
    Sqlite = 1,
};

// Opens catalogs below a storage node endpoint's path (sub-path appended).
class EndpointCatalogFactory : public SynchronizationLegacy::ICatalogFactory {
public:
    EndpointCatalogFactory(std::shared_ptr<RemoteCatalogsFactory> remote, StorageNodeEndpoint endpoint)
        : m_remote(std::move(remote)), m_endpoint(std::move(endpoint)) {}
    SynchronizationLegacy::CatalogPtr CreateLegacyCatalog(const std::string& subPath) override;
    ::CatalogPtr CreateCatalog(const std::string& root) override;

private:
    std::shared_ptr<RemoteCatalogsFactory> m_remote;
    StorageNodeEndpoint m_endpoint;
};

// Opens crash-proof catalogs below a local root folder. With `commits`,
// their finished files are moved into place by it (see BackgroundFileCommits).
class LocalFolderCatalogFactory : public SynchronizationLegacy::ICatalogFactory {
public:
    explicit LocalFolderCatalogFactory(std::string root, std::shared_ptr<BackgroundFileCommits> commits = nullptr)
        : m_root(std::move(root)), m_commits(std::move(commits)) {}
    SynchronizationLegacy::CatalogPtr CreateLegacyCatalog(const std::string& subPath) override;
    ::CatalogPtr CreateCatalog(const std::string& root) override;

private:
    std::string m_root;
    std::shared_ptr<BackgroundFileCommits> m_commits;
};

// One download attempt of an account's data into the temporary seed
// folder. Copies are one-way and incremental: a repeated attempt moves only
// what is missing or different. Progress goes to `out`.
class SeedSynchronizer {
public:
    SeedSynchronizer(std::shared_ptr<RemoteCatalogsFactory> remote, ICommunicationEndpointProvider& nodes,
                     uint64_t threadCount, std::ostream& out)
        : m_remote(std::move(remote)), m_nodes(nodes), m_threadCount(threadCount), m_out(out) {}

    // True when the account's register is kept in SQLite form on the home node.
    bool HasRemoteSqliteBackupRegister(const StorageNodeEndpoint& home, const Settings& seedSettings);

    SeedSynchronizationOutcome SynchronizeLegacyStorage(const std::string& seedFolder, const std::string& workFolder,
                                                        const StorageNodeEndpoint& home);
    SeedSynchronizationOutcome SynchronizeSqliteStorage(const std::string& seedFolder, const StorageNodeEndpoint& home,
                                                        const std::string& account, const std::string& password);

    bool SynchronizeHomeNode(const std::string& seedFolder, const StorageNodeEndpoint& home);
    // Every location is tried; false when one of them failed.
    bool SynchronizeStorageNodes(const std::string& seedFolder, CabinetPersistency& cabinets);
    bool SynchronizeLocation(const std::string& displayName, const std::string& localFolder,
                             const StorageNodeEndpoint& source);

    // RevisionManager::kUnspecifiedRevision when the node has none.
    uint64_t GetStorageRevision(const StorageNodeEndpoint& endpoint);

private:
    std::shared_ptr<RemoteCatalogsFactory> m_remote;
    ICommunicationEndpointProvider& m_nodes;
    uint64_t m_threadCount;
    std::ostream& m_out;
};

// The endpoint with its path extended by the folders.
StorageNodeEndpoint EndpointBelow(StorageNodeEndpoint endpoint, const std::string& subPath);
// Marks the local register copy with the revision it was copied at. A
// revision that is not set writes no marker (logged).
void SetOfflineStorageRevision(const std::string& folder, uint64_t revision);
// Brings the work folder's copy of the table "cl" up to date from the register copy.
void FetchCabinetLocationTable(const std::string& workFolder, const std::string& registerFolder);
// The greatest cabinet identifier, 0 without cabinets.
int32_t GetLastCabinetId(CabinetPersistency& cabinets);
// The outcome's console and log text.
std::string SeedSynchronizationOutcomeText(SeedSynchronizationOutcome outcome);
