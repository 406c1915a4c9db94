/*
 * Chooses where a seeded device's cabinet records come from and opens that source.
 * DetectSeedingConfiguration checks the local seed register folder first and asks the home node
 * only when that folder is missing. CreateSeedingCabinetSource then does one of three things: it
 * pulls the register tables "c" and "cl" from the home node into the work folder, copies them from
 * the seed, or connects a restore client to the live register. It returns what it opened together
 * with the cabinet persistency that reads from it. CollectPlannedSizes then sums, per location,
 * the sizes of the seed cabinets whose records match, in the PlannedSizes form the progress
 * tracker takes.
 */
#include "commands/cloud/seeding/SeedingConfiguration.h"

#include <filesystem>

#include "base/Exception.h"
#include "commands/cloud/seeding/LocationWiseSeeding.h"
#include "commands/cloud/seeding/SeedRestoreClient.h"
#include "commands/cloud/seeding/SeedSynchronization.h"
#include "core/config/NotImplementedException.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "persistency/codebase/CabinetPersistencyCodeBase.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/factories/RemoteCatalogsFactory.h"
#include "storage/livebr/CabinetPersistencyLiveBR.h"

namespace {

// The local side of the register copy: a crash-proof catalog on the work folder, whose directories
// are created on each request so the first copy has somewhere to land.
class WorkRegisterSource : public ICatalogSource {
public:
    explicit WorkRegisterSource(std::string folder) : m_folder(std::move(folder)) {}
    SynchronizationLegacy::CatalogPtr GetCatalog() override {
        FileSystemHelper::CreateDirectoriesIfMissing(m_folder);
        return std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(m_folder);
    }

private:
    std::string m_folder;
};

// The account's register folder on the home node, created when missing.
class HomeRegisterSource : public ICatalogSource {
public:
    HomeRegisterSource(RemoteCatalogsFactory& remote, StorageNodeEndpoint home)
        : m_remote(remote), m_home(std::move(home)) {}
    SynchronizationLegacy::CatalogPtr GetCatalog() override {
        SynchronizationLegacy::CatalogPtr catalog = m_remote.CreateLegacyCatalog(m_home);
        catalog->Descend("storage", true);
        catalog->Descend("reg", true);
        return catalog;
    }

private:
    RemoteCatalogsFactory& m_remote;
    StorageNodeEndpoint m_home;
};

}  // namespace

// Each file name becomes a table named by the part before its last dot ("c.d" gives "c"), with a
// flag derived from the file name; a name whose flag comes out 0 is skipped, so the list can hold
// fewer than two tables.
std::vector<TableComponents> BackupRegisterComponentList::EnumerateComponents() {
    std::vector<TableComponents> tables;
    for (const char* file : {"c.d", "cl.d"}) {
        const std::string name(file);
        const size_t dot = name.rfind('.');
        const int32_t flag = TableComponentFlagOfFileName(name);
        if (flag == 0) continue;
        tables.emplace_back(name.substr(0, dot), 3, false, flag);
    }
    return tables;
}

// Any call throws; only the enumeration and the path are given by this list.
std::shared_ptr<TableStructure> BackupRegisterComponentList::GetTableStructure(const std::string&) {
    throw NotImplementedException("Functionality is not implemented");
}

SeedingConfiguration DetectSeedingConfiguration(const std::string& seedRegisterFolder, RemoteCatalogsFactory& remote,
                                                const StorageNodeEndpoint& home) {
    // An existing folder decides alone: with both table files it is used as the register, and
    // without either one it falls back to the remote register without contacting the home node.
    // Only a missing folder leads to the check for "br" under the home node's storage folder.
    if (FileSystemHelper::IsDirectory(seedRegisterFolder)) {
        if (FileSystemHelper::IsRegularFile(seedRegisterFolder + "/c.d") &&
            FileSystemHelper::IsRegularFile(seedRegisterFolder + "/cl.d")) {
            return SeedingConfiguration::LocalBackupRegister;
        }
        return SeedingConfiguration::RemoteBackupRegister;
    }
    SynchronizationLegacy::CatalogPtr storage = remote.CreateLegacyCatalog(EndpointBelow(home, "storage"));
    return storage->FolderExists("br") ? SeedingConfiguration::LiveBackupRegister
                                       : SeedingConfiguration::RemoteBackupRegister;
}

SeedingCabinetSource CreateSeedingCabinetSource(SeedingConfiguration configuration, RemoteCatalogsFactory& remote,
                                                const StorageNodeEndpoint& home, const std::string& seedRegister,
                                                const std::string& workFolder,
                                                const std::string& deviceName, const std::string& devicePassword,
                                                const ProxySettings& proxy) {
    SeedingCabinetSource source;
    switch (configuration) {
        case SeedingConfiguration::RemoteBackupRegister: {
            ComponentSynchronizer synchronizer(std::make_shared<WorkRegisterSource>(workFolder),
                                               std::make_shared<HomeRegisterSource>(remote, home));
            BackupRegisterComponentList tables(workFolder);
            // The tables are brought into the work folder before the database opens there, so the
            // persistency reads the home node's copy.
            synchronizer.SynchronizeComponents(tables, 0, nullptr, UINT64_MAX, true);
            source.database = std::make_unique<CodeBaseDatabase>(workFolder);
            // The persistency is built on *source.database, which the returned struct keeps alive
            // alongside it.
            source.cabinets = std::make_shared<CabinetPersistencyCodeBase>(*source.database);
            return source;
        }
        case SeedingConfiguration::LiveBackupRegister: {
            try {
                source.restoreClient = MakeSeedRestoreClient(home, deviceName, devicePassword, proxy);
                auto live = std::make_shared<CabinetPersistencyLiveBR>(source.restoreClient.get());
                // One record is read only to prove that the live register answers. A missing or
                // empty enumeration is treated as a failure, so every error in this block is
                // logged as an obsolete home node and rethrown.
                auto probe = live->EnumerateCabinets();
                CabinetRecord first;
                if (!probe || !probe->Next(first)) {
                    ThrowSpecificException106(MessageStream() << "LiveBR did not return any cabinets");
                }
                source.cabinets = live;
            } catch (const std::exception&) {
                LogRecordStart(LogLevel::Error) << "Home node version is obsolete";
                throw;
            }
            return source;
        }
        case SeedingConfiguration::LocalBackupRegister: {
            // The seed's own tables are changed only through this copy, which
            // is the owner's alone whatever mode the seed's files have.
            FileSystemHelper::CreateDirectoriesIfMissing(workFolder);
            // Each table file is copied into the work folder, and its mode is replaced with owner
            // read and write only, which drops any other bits the seed's file carried.
            for (const char* table : {"c.d", "cl.d"}) {
                const std::string copy = workFolder + "/" + table;
                FileSystemHelper::CopyFile(seedRegister + "/" + table, copy, true);
                std::filesystem::permissions(copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::replace);
            }
            source.database = std::make_unique<CodeBaseDatabase>(workFolder);
            source.cabinets = std::make_shared<CabinetPersistencyCodeBase>(*source.database);
            return source;
        }
    }
    // Each case returns, so this is reached only for a value outside the three enumerators, such
    // as an integer cast to the enum.
    ThrowSpecificException105(MessageStream() << "Invalid SeedingConfiguration: " << static_cast<int32_t>(configuration));
}

// Walks every seed cabinet across all locations. A cabinet counts only when it has an identifier,
// the persistency knows it, its record has a location and SeedCabinetsMatch accepts the pair; for
// example, two matching cabinets of 5 and 7 bytes at one location give 12 for that location.
PlannedSizes CollectPlannedSizes(ICabinetLocator& seedStore, CabinetPersistency& cabinets) {
    PlannedSizes planned;
    auto seeded = seedStore.EnumerateCabinets(SearchScope::AllLocations, nullptr);
    CabinetRecord local;
    while (seeded && seeded->Next(local)) {
        if (!local.Id.IsPresent() || !cabinets.CabinetExists(local.Id.Value())) continue;
        const CabinetRecord record = cabinets.GetCabinetInfo(local.Id.Value());
        if (!record.Location.IsPresent() || !SeedCabinetsMatch(local, record)) continue;
        planned[record.Location.Value().Get()] += record.Size;
    }
    return planned;
}
