/*
 * Downloads an account's storage into a local seed folder. The legacy path reads the home node's
 * revision, copies its storage/reg folder, extracts one register table into the work folder, and
 * copies each location's storage/cabs folder from its node. It then writes the revision as an
 * offline marker only when the revision did not change meanwhile. Each copy is a
 * CatalogSynchronizer from an EndpointCatalogFactory to a LocalFolderCatalogFactory, and its
 * background file commits are drained before the copy is judged. The file also checks for a remote
 * SQLite register and maps outcomes to text.
 */
#include "commands/cloud/seeding/SeedSynchronization.h"

#include <algorithm>
#include <vector>

#include "base/PathJoin.h"
#include "codebase/CodeBaseTableFactory.h"
#include "commands/cloud/seeding/ConsoleSyncProgress.h"
#include "commands/cloud/seeding/SeedLocationNames.h"
#include "core/config/LocalSettings.h"
#include "core/config/NotImplementedException.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "net/management/CommunicationEndpoints.h"
#include "persistency/codebase/CabinetPersistencyCodeBase.h"
#include "storage/backupregister/ComponentSynchronizer.h"
#include "storage/backupregister/RevisionMarkers.h"
#include "storage/backupregister/StorageLayouts.h"
#include "storage/backupregister/changelog/StorageNodeChangeLogs.h"
#include "storage/catalog/BackgroundFileCommits.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/catalog/SharedPath.h"
#include "storage/factories/LocalCatalogsFactory.h"
#include "storage/factories/RemoteCatalogsFactory.h"
#include "storage/sync/LegacyCatalogSynchronizer.h"

namespace {

constexpr const char* kSeedSyncPrefix = "[OfflineStorage] ";
constexpr const char* kSeedRevisionName = "OfflineStorageRevisionManager";
// Attempts given to RevisionManager both when reading the home node's revision and when writing
// the local marker.
constexpr uint64_t kSeedRevisionAttempts = 3;
// Each storage operation of a pass is tried this often before the pass
// fails; the command's retry count repeats whole passes. Without a bound a
// busy node (503) would hold the run for hours.
constexpr uint64_t kSeedOperationAttempts = 8;

// Always the home node, whatever is asked for.
class SeedHomeResolver : public IEndpointResolver {
public:
    // Overwrites the requested endpoint for every name, so the layout in
    // HasRemoteSqliteBackupRegister looks only at the home node.
    explicit SeedHomeResolver(StorageNodeEndpoint home) : m_home(std::move(home)) {}
    void Resolve(StorageNodeEndpoint& endpoint, const std::string*) override { endpoint = m_home; }

private:
    StorageNodeEndpoint m_home;
};

// A local folder as a register catalog source (created when missing).
class SeedFolderSource : public ICatalogSource {
public:
    explicit SeedFolderSource(std::string folder) : m_folder(std::move(folder)) {}
    // Creates the folder on every call, so neither end of FetchCabinetLocationTable needs to exist
    // beforehand.
    SynchronizationLegacy::CatalogPtr GetCatalog() override {
        FileSystemHelper::CreateDirectoriesIfMissing(m_folder);
        return std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(m_folder);
    }

private:
    std::string m_folder;
};

// The one table the download needs from the register: "cl".
class SeedLocationTableList : public ITableComponentEnumerator {
public:
    explicit SeedLocationTableList(std::string folder) : m_folder(std::move(folder)) {}
    std::vector<TableComponents> EnumerateComponents() override {
        // This is the only component listed, so FetchCabinetLocationTable copies no other register
        // table into the work folder.
        return {TableComponents("cl", 3, false, TableComponentDataFlag)};
    }
    std::string GetPath() override { return m_folder; }
    std::shared_ptr<TableStructure> GetTableStructure(const std::string&) override {
        throw NotImplementedException("");
    }

private:
    std::string m_folder;
};

}  // namespace

SynchronizationLegacy::CatalogPtr EndpointCatalogFactory::CreateLegacyCatalog(const std::string& subPath) {
    // The sub-path is appended to the factory's endpoint path by EndpointBelow.
    return m_remote->CreateLegacyCatalog(EndpointBelow(m_endpoint, subPath));
}

::CatalogPtr EndpointCatalogFactory::CreateCatalog(const std::string&) { throw NotImplementedException(""); }

SynchronizationLegacy::CatalogPtr LocalFolderCatalogFactory::CreateLegacyCatalog(const std::string& subPath) {
    // An empty sub-path means the root itself. Every folder made here shares the one commit queue,
    // so its writes are flushed by the BackgroundFileCommits that SynchronizeLocation drains.
    const std::string folder = subPath.empty() ? m_root : JoinPath(m_root, subPath);
    FileSystemHelper::CreateDirectoriesIfMissing(folder);
    return std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(folder, m_commits);
}

::CatalogPtr LocalFolderCatalogFactory::CreateCatalog(const std::string&) { throw NotImplementedException(""); }

// The endpoint is taken by value, so the caller's copy is unchanged. For example, Path "acct"
// becomes "acct/storage/reg", "acct/" gains no second slash, and an empty Path gives "storage/reg"
// with no leading slash.
StorageNodeEndpoint EndpointBelow(StorageNodeEndpoint endpoint, const std::string& subPath) {
    if (subPath.empty()) return endpoint;
    if (!endpoint.Path.empty() && endpoint.Path.back() != '/') endpoint.Path += '/';
    endpoint.Path += subPath;
    return endpoint;
}

// Only asks the migration helper whether a remote database exists, through a layout whose every
// lookup resolves to the home node; nothing is downloaded.
bool SeedSynchronizer::HasRemoteSqliteBackupRegister(const StorageNodeEndpoint& home, const Settings& seedSettings) {
    const auto resolver = std::make_shared<SeedHomeResolver>(home);
    AccountStorageLayout layout(*m_remote, resolver, resolver, resolver);
    DbChangeLog::StorageNodeChangeLogFactory logs(layout);
    const LocalSettings local(seedSettings);
    DbChangeLog::BackupRegisterToSQLiteMigrationHelper helper(local, logs);
    return helper.RemoteDatabaseExists();
}

SeedSynchronizationOutcome SeedSynchronizer::SynchronizeLegacyStorage(const std::string& seedFolder,
                                                                      const std::string& workFolder,
                                                                      const StorageNodeEndpoint& home) {
    // Read before anything is copied, so that a change made during the download shows up in the
    // comparison below.
    const uint64_t before = GetStorageRevision(home);
    // When the home node fails, the run stops before the location table is fetched from a partial
    // register.
    if (!SynchronizeHomeNode(seedFolder, home)) return SeedSynchronizationOutcome::HomeNodeFailed;
    const std::string registerFolder = JoinPath(seedFolder, "storage/reg");
    // The table is taken from the freshly downloaded local register, not from the node.
    FetchCabinetLocationTable(workFolder, registerFolder);
    {
        CodeBaseDatabase database(workFolder);
        CabinetPersistencyCodeBase cabinets(database);
        // The database and its persistency are destroyed at the end of this block, on the early
        // return as well, before the revision is read again.
        if (!SynchronizeStorageNodes(seedFolder, cabinets)) return SeedSynchronizationOutcome::StorageNodeFailed;
    }
    const uint64_t after = GetStorageRevision(home);
    // The check compares revisions, not cabinet identifiers. For example, 12 before and 13 after
    // gives StorageChanged and writes no marker, so the next pass copies again.
    if (after != before) return SeedSynchronizationOutcome::StorageChanged;
    // The marker records the revision read before the copy, which here equals the one read after
    // it.
    SetOfflineStorageRevision(JoinPath(registerFolder, "revision"), before);
    return SeedSynchronizationOutcome::Succeeded;
}

bool SeedSynchronizer::SynchronizeHomeNode(const std::string& seedFolder, const StorageNodeEndpoint& home) {
    return SynchronizeLocation("Home node", JoinPath(seedFolder, "storage/reg"), EndpointBelow(home, "storage/reg"));
}

bool SeedSynchronizer::SynchronizeStorageNodes(const std::string& seedFolder, CabinetPersistency& cabinets) {
    std::vector<std::string> names;
    {
        // All names are collected and the enumerator is released before any node is contacted.
        auto locations = cabinets.EnumerateLocations();
        std::string name;
        while (locations && locations->Next(name)) names.push_back(name);
    }
    bool result = true;
    std::vector<StorageNodeEndpoint> copied;
    StorageNodeEndpoint server;
    bool serverSeen = false;
    const auto alreadyCopied = [&](const StorageNodeEndpoint& endpoint) {
        return std::find(copied.begin(), copied.end(), endpoint) != copied.end();
    };
    for (const std::string& name : names) {
        // Checked before anything is asked or written for it.
        RequireSafeLocationFolderName(name);
        const std::string localFolder = JoinPath(JoinPath(seedFolder, name), "storage/cabs");
        StorageNodeEndpoint endpoint;
        m_nodes.GetStorageEndpoint(name, UINT64_MAX, endpoint);
        // The location "ServerEndpoint" is remembered and skipped when its endpoint was already
        // copied. Later locations resolving to that same endpoint are skipped silently. Other
        // repeated endpoints are only logged and copied again into their own folder; for example,
        // A and B on one node fill both A/storage/cabs and B/storage/cabs.
        if (name == "ServerEndpoint") {
            serverSeen = true;
            server = endpoint;
            if (alreadyCopied(endpoint)) continue;
        } else if (serverSeen && endpoint == server) {
            continue;
        }
        if (alreadyCopied(endpoint)) {
            LogRecordStart(LogLevel::Debug) << kSeedSyncPrefix << "Location " << name
                                            << " resolves to already traversed storage endpoint "
                                            << endpoint.Address.ToString();
        }
        copied.push_back(endpoint);
        // A failed location does not stop the others; it only makes the overall result false.
        if (!SynchronizeLocation("Storage node " + name, localFolder, EndpointBelow(endpoint, "storage/cabs"))) {
            result = false;
        }
    }
    return result;
}

bool SeedSynchronizer::SynchronizeLocation(const std::string& displayName, const std::string& localFolder,
                                           const StorageNodeEndpoint& source) {
    LogRecordStart(LogLevel::Debug) << kSeedSyncPrefix << "Synchronizing " << displayName;
    auto sourceFactory = std::make_shared<EndpointCatalogFactory>(m_remote, source);
    // A file's flush overlaps the next file's download.
    auto commits = std::make_shared<BackgroundFileCommits>(m_threadCount);
    auto targetFactory = std::make_shared<LocalFolderCatalogFactory>(localFolder, commits);
    auto synchronizer = std::make_shared<SynchronizationLegacy::CatalogSynchronizer>(
        sourceFactory, targetFactory, std::make_unique<DefaultFileInfoComparer>(), kSeedOperationAttempts);
    // Folders named cleaned_..., missing_... and revision are not descended into, so the node's
    // revision folder is not copied; SetOfflineStorageRevision writes the local marker instead.
    // Failures are ignored for every name, so a single failure does not abort Run.
    synchronizer->AddPolicy(SyncPolicy::DoNotDescend, "cleaned_.+");
    synchronizer->AddPolicy(SyncPolicy::DoNotDescend, "missing_.+");
    synchronizer->AddPolicy(SyncPolicy::DoNotDescend, "revision");
    synchronizer->AddPolicy(SyncPolicy::IgnoreFailure, ".+");
    auto progress = std::make_shared<ConsoleSyncProgress>(displayName, m_out);
    synchronizer->Run(progress, m_threadCount);
    // Finish drains the flushes still queued after Run. Each failed write is passed to the
    // progress, so Failed() below counts it.
    for (const BackgroundFileCommits::Failure& failure : commits->Finish()) {
        const std::string text = "Failed to process \"" + SharedPath(failure.target).Leaf() + "\":" + failure.text;
        LogRecordStart(LogLevel::Error) << kSeedSyncPrefix << text;
        progress->OnFailed(text);
    }
    // The synchronizer's error message is only logged; the result depends on the progress alone.
    const std::string error = synchronizer->GetErrorMessage();
    if (!error.empty()) {
        LogRecordStart(LogLevel::Error) << kSeedSyncPrefix << "Synchronization error: '" << error << "'";
    } else {
        LogRecordStart(LogLevel::Debug) << kSeedSyncPrefix << displayName << " synchronized";
    }
    return !progress->Failed();
}

uint64_t SeedSynchronizer::GetStorageRevision(const StorageNodeEndpoint& endpoint) {
    LogRecordStart(LogLevel::Debug) << kSeedSyncPrefix << "Get Storage Revision";
    // A register that never got a revision has no revision folder.
    if (!m_remote->CreateLegacyCatalog(EndpointBelow(endpoint, "storage/reg"))->FolderExists("revision")) {
        LogRecordStart(LogLevel::Debug) << kSeedSyncPrefix << "Storage Revision: none";
        // SetOfflineStorageRevision refuses this value, and two such reads compare equal, so a
        // register without a revision counts as unchanged.
        return RevisionManager::kUnspecifiedRevision;
    }
    RevisionManager manager(m_remote->CreateLegacyCatalog(EndpointBelow(endpoint, "storage/reg/revision")),
                            kSeedRevisionName, kSeedRevisionAttempts);
    const uint64_t revision = manager.GetRevision();
    LogRecordStart(LogLevel::Debug) << kSeedSyncPrefix << "Storage Revision: " << revision;
    return revision;
}

void SetOfflineStorageRevision(const std::string& folder, uint64_t revision) {
    LogRecordStart(LogLevel::Debug) << kSeedSyncPrefix << "Set Offline Storage Revision";
    // Zero is treated as no revision too.
    if (revision == 0 || revision == RevisionManager::kUnspecifiedRevision) {
        // A marker of no revision cannot be written; the seed simply has none.
        LogRecordStart(LogLevel::Warning) << kSeedSyncPrefix
                                          << "The home node has no storage revision: no offline revision marker "
                                             "is written";
        return;
    }
    // Created here because the revision folder is excluded from the copy and so may not exist
    // locally.
    FileSystemHelper::CreateDirectoriesIfMissing(folder);
    RevisionManager manager(std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(folder),
                            kSeedRevisionName, kSeedRevisionAttempts);
    manager.ChangeRevision(revision);
    LogRecordStart(LogLevel::Debug) << kSeedSyncPrefix << "Offline Storage Revision: " << revision;
}

void FetchCabinetLocationTable(const std::string& workFolder, const std::string& registerFolder) {
    LogRecordStart(LogLevel::Debug) << kSeedSyncPrefix << "Getting CabinetLocation table from '" << registerFolder
                                    << "'";
    // Both ends are local folders, created on demand by SeedFolderSource.
    ComponentSynchronizer synchronizer(std::make_shared<SeedFolderSource>(workFolder),
                                       std::make_shared<SeedFolderSource>(registerFolder));
    SeedLocationTableList tables(workFolder);
    synchronizer.SynchronizeComponents(tables, 0, nullptr, UINT64_MAX, true);
}

// Returns the highest identifier. It is 0 when no cabinet has one or the enumerator is null, and
// negative identifiers never lower it below 0.
int32_t GetLastCabinetId(CabinetPersistency& cabinets) {
    int32_t last = 0;
    auto all = cabinets.EnumerateCabinets();
    CabinetRecord record;
    while (all && all->Next(record)) {
        if (record.Id.IsPresent()) last = std::max(last, record.Id.Value());
    }
    LogRecordStart(LogLevel::Debug) << kSeedSyncPrefix << "Last cabinet ID: " << last;
    return last;
}

// A value outside the four handled outcomes trips the assertion and gets the generic text.
std::string SeedSynchronizationOutcomeText(SeedSynchronizationOutcome outcome) {
    switch (outcome) {
        case SeedSynchronizationOutcome::HomeNodeFailed:
            return "Home node synchronization failed.";
        case SeedSynchronizationOutcome::StorageNodeFailed:
            return "Storage node synchronization failed.";
        case SeedSynchronizationOutcome::StorageChanged:
            return "Storage was externally modified during synchronization.";
        case SeedSynchronizationOutcome::Succeeded:
            return "Storage node synchronization successful.";
    }
    QUINDLE_ASSERT_TEXT("!\"Unexpected synchronization outcome\"");
    return "Unexpected synchronization error.";
}
