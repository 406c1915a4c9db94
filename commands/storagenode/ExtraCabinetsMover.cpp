#include "commands/storagenode/ExtraCabinetsMover.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "base/Exception.h"
#include "codebase/CodeBaseTableFactory.h"
#include "codebase/TableComponents.h"
#include "commands/storagenode/AccountDataCopyParts.h"
#include "core/config/NotImplementedException.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "net/addressing/AddressPickers.h"
#include "net/addressing/ConnectionTest.h"
#include "persistency/codebase/CabinetPersistencyCodeBase.h"
#include "service/soap/SoapManagementServiceSession.h"
#include "storage/backupregister/ComponentSynchronizer.h"
#include "storage/cabinets/CabinetLocator.h"
#include "storage/cabinets/CabinetNames.h"
#include "storage/cabinets/CabinetSynchronizer.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/factories/LocalCatalogsFactory.h"
#include "storage/factories/RemoteCatalogsFactory.h"

namespace {

// The engine's code for a key repeated in a unique tag.
constexpr int32_t kCabinetsDuplicateKeyCode = -340;

// The backup register of a device: its local folder when it lies on this
// node, else the same folder on its home node.
class DeviceRegisterSource : public ICatalogSource {
public:
    explicit DeviceRegisterSource(std::function<SynchronizationLegacy::CatalogPtr()> make) : m_make(std::move(make)) {}
    SynchronizationLegacy::CatalogPtr GetCatalog() override { return m_make(); }

private:
    std::function<SynchronizationLegacy::CatalogPtr()> m_make;
};

class CabinetTableComponentEnumerator : public ITableComponentEnumerator {
public:
    explicit CabinetTableComponentEnumerator(std::string folder) : m_folder(std::move(folder)) {}
    std::vector<TableComponents> EnumerateComponents() override {
        return {TableComponents("c", 3, false, TableComponentDataFlag)};
    }
    std::string GetPath() override { return m_folder; }
    std::shared_ptr<TableStructure> GetTableStructure(const std::string&) override {
        throw NotImplementedException("`anonymous-namespace'::CabinetTableComponentEnumerator::GetTableStructure");
    }

private:
    std::string m_folder;
};

class FolderCabinetSource : public ICabinetCatalogSource {
public:
    explicit FolderCabinetSource(std::string folder) : m_folder(std::move(folder)) {}
    CatalogPtr CreateCatalog() override { return std::make_shared<CrashProofLocalFileSystem>(SharedPath(m_folder)); }

private:
    std::string m_folder;
};

// Which cabinets reached the obsolete folder: only those leave the storage.
class MoveListener : public CabinetSynchronizationListener {
public:
    void OnCabinetCommitted(const CabinetInfo& cabinet) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_committed.insert(cabinet.Id.Value());
    }
    void OnCabinetRefused(const CabinetInfo& cabinet, int32_t code, const std::string& text) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_refused.push_back(CabinetFileName::ToString(cabinet) + " (" + std::to_string(code) + " " + text + ")");
    }
    bool Committed(const CabinetInfo& cabinet) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_committed.count(cabinet.Id.Value()) != 0;
    }
    std::vector<std::string> Refused() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_refused;
    }

private:
    std::mutex m_mutex;
    std::set<int32_t> m_committed;
    std::vector<std::string> m_refused;
};

bool HasCyclicIds(CabinetPersistencyCodeBase& table) {
    std::set<int32_t> seen;
    const auto rows = table.EnumerateAllCabinets();
    CabinetInfo row;
    while (rows->Next(row)) {
        if (!seen.insert(row.Id.IsPresent() ? row.Id.Value() : 0).second) return true;
    }
    return false;
}

bool HasNoCabinetRows(CabinetPersistencyCodeBase& table) {
    const auto rows = table.EnumerateAllCabinets();
    CabinetInfo row;
    return !rows->Next(row);
}

}  // namespace

ExtraCabinetsMover::ExtraCabinetsMover(std::string storage, std::string obsolete, std::string work,
                                       SoapManagementServiceSession& session, BrandingIdentityPair identity)
    : m_storage(std::move(storage)),
      m_obsolete(std::move(obsolete)),
      m_work(std::move(work)),
      m_session(session),
      m_identity(std::move(identity)) {
    FileSystemHelper::CreateDirectoriesIfMissing(m_obsolete);
}

bool ExtraCabinetsMover::SplitDeviceFolderName(const std::string& folder, std::string& device) {
    const size_t split = folder.rfind('_');
    if (split == std::string::npos || split == 0 || split + 1 == folder.size()) return false;
    device = folder.substr(0, split);
    return true;
}

void ExtraCabinetsMover::ProcessStorage() {
    for (const FileInfo& entry : FileSystemHelper::ListDirectory(m_storage)) {
        if (!entry.IsDirectory) continue;
        std::string device;
        if (!SplitDeviceFolderName(entry.Name, device)) {
            LogRecordStart(LogLevel::Log) << "Non-device folder encountered in storage directory: " << entry.Name
                                          << ". Skipping.";
            continue;
        }
        ProcessDevice(entry.Name, device);
    }
}

void ExtraCabinetsMover::FetchCabinetsTable(const std::string& folder, const std::string& device,
                                            const std::string& local) {
    const std::string localRegister = JoinAccountCopyPath(JoinAccountCopyPath(JoinAccountCopyPath(m_storage, folder), "storage"), "reg");
    std::shared_ptr<ICatalogSource> remote;
    auto localFactory = std::make_shared<LocalCatalogsFactory>(LocalCatalogsFactory::FileSystem, 0);
    if (FileSystemHelper::Exists(localRegister)) {
        remote = std::make_shared<DeviceRegisterSource>([=] { return localFactory->CreateLegacyCatalog(localRegister); });
    } else {
        StorageNodeInfo home;
        m_session.GetAccountInfo(device, std::string(), &home);
        const StorageNodeAccessInfo& node = home.CommonInfo;
        // The home node's password is a secret: it stays out of the log.
        LogRecordStart(LogLevel::Log) << device << ": Home node resolved. Host: " << node.Host
                                      << ", user: " << node.User << ", password: ***";
        StorageNodeEndpoint endpoint;
        endpoint.Family = GetText(node.Family);
        AvailableAddressPicker picker(FirstAvailable, ProxySettings());
        endpoint.Address = picker.Pick(GetText(node.Host));
        endpoint.User = GetText(node.User);
        endpoint.Password = GetText(node.Password);
        // The device folder from the node's WebDAV root: the node's own
        // "path" names its folder on the node's disk, not part of the address.
        endpoint.Path = JoinAccountCopyPath(JoinAccountCopyPath(folder, "storage"), "reg");
        CheckSourceNodeFamily(endpoint, GetText(node.Name));
        CheckNodeTransport(endpoint, GetText(node.Name));
        auto remoteFactory = std::make_shared<RemoteCatalogsFactory>(1, m_identity);
        remote = std::make_shared<DeviceRegisterSource>(
            [remoteFactory, endpoint] { return remoteFactory->CreateLegacyCatalog(endpoint); });
    }
    ComponentSynchronizer synchronizer(
        std::make_shared<DeviceRegisterSource>([=] { return localFactory->CreateLegacyCatalog(local); }), remote);
    CabinetTableComponentEnumerator enumerator(local);
    synchronizer.SynchronizeComponents(enumerator, 0, nullptr, 5, true);
    if (!FileSystemHelper::Exists(JoinAccountCopyPath(local, TableComponentFileName("c", TableComponentType::Data)))) {
        throw Exception("the backup register holds no cabinets table", 101);
    }
}

void ExtraCabinetsMover::ProcessDevice(const std::string& folder, const std::string& device) {
    LogRecordStart(LogLevel::Log) << "Start processing of device " << device;
    const std::string local = JoinAccountCopyPath(m_work, folder);
    FileSystemHelper::CreateDirectories(local);
    // Every failure up to the opened table belongs to this device only.
    std::unique_ptr<CodeBaseDatabase> database;
    std::unique_ptr<CabinetPersistencyCodeBase> table;
    try {
        FetchCabinetsTable(folder, device, local);
        database = std::make_unique<CodeBaseDatabase>(local);
        table = std::make_unique<CabinetPersistencyCodeBase>(*database);
        // An empty table would make every cabinet extra: an empty or fresh
        // download must never empty a device's storage.
        if (HasNoCabinetRows(*table)) {
            LogRecordStart(LogLevel::Warning)
                << device << ": cabinets table is empty. Skipping account; please check device's cabinets manually.";
            return;
        }
        if (HasCyclicIds(*table)) {
            LogRecordStart(LogLevel::Warning) << device << ": cabinets table has cyclic ids. Skipping account.";
            return;
        }
    } catch (const Exception& e) {
        // The table's unique id tag is rebuilt on open, so a repeated id
        // shows as a duplicate key there before the walk could find it.
        if (e.Code() == kCabinetsDuplicateKeyCode) {
            LogRecordStart(LogLevel::Warning) << device << ": cabinets table has cyclic ids. Skipping account.";
        } else {
            LogRecordStart(LogLevel::Warning) << device << ": can not download remote br: " << e.what();
        }
        return;
    } catch (const std::exception& e) {
        LogRecordStart(LogLevel::Warning) << device << ": can not download remote br: " << e.what();
        return;
    }
    const std::string cabinets = JoinAccountCopyPath(JoinAccountCopyPath(folder, "storage"), "cabs");
    TransferCallbackHolder storage(std::make_shared<FolderCabinetSource>(JoinAccountCopyPath(m_storage, cabinets)));
    TransferCallbackHolder obsolete(std::make_shared<FolderCabinetSource>(JoinAccountCopyPath(m_obsolete, cabinets)));
    const std::vector<CabinetInfo> moved = MoveExtraCabinets(storage, obsolete, *table, device);
    ReportUncleanedCabinets(storage, obsolete, moved, device);
    LogRecordStart(LogLevel::Log) << "End processing of device " << device;
}

std::vector<CabinetInfo> ExtraCabinetsMover::MoveExtraCabinets(TransferCallbackHolder& storage,
                                                               TransferCallbackHolder& obsolete,
                                                               CabinetPersistencyCodeBase& table,
                                                               const std::string& device) {
    auto listener = std::make_shared<MoveListener>();
    std::vector<CabinetInfo> handed;
    {
        CabinetSynchronizer synchronizer(&obsolete, nullptr, 1, device);
        const std::unique_ptr<ICabinetLocator> locator = storage.CreateCabinetLocator();
        const auto found = locator->EnumerateCabinets(SearchScope::AllLocations, nullptr);
        CabinetInfo cabinet;
        while (found->Next(cabinet)) {
            const bool known = cabinet.Id.IsPresent() && table.CabinetExists(cabinet.Id.Value());
            if (known && IsSameStoredCabinet(cabinet, table.GetCabinetInfo(cabinet.Id.Value()))) continue;
            LogRecordStart(LogLevel::Log) << device << ": extra cabinet " << CabinetFileName::ToString(cabinet)
                                          << " found";
            handed.push_back(cabinet);
            synchronizer.SynchronizeCabinet(cabinet, locator->OpenCabinet(cabinet), listener);
        }
        synchronizer.WaitForCompletion();
    }
    for (const std::string& refused : listener->Refused()) {
        LogRecordStart(LogLevel::Warning) << device << ": extra cabinet " << refused
                                          << " was not copied and stays in the storage";
    }
    // Only what reached the obsolete folder leaves the storage.
    const std::unique_ptr<ICabinetLocator> locator = storage.CreateCabinetLocator();
    for (const CabinetInfo& cabinet : handed) {
        if (listener->Committed(cabinet)) locator->RemoveCabinet(cabinet);
    }
    return handed;
}

void ExtraCabinetsMover::ReportUncleanedCabinets(TransferCallbackHolder& storage, TransferCallbackHolder& obsolete,
                                                 const std::vector<CabinetInfo>& moved, const std::string& device) {
    const std::unique_ptr<ICabinetLocator> stored = storage.CreateCabinetLocator();
    const std::unique_ptr<ICabinetLocator> kept = obsolete.CreateCabinetLocator();
    for (const CabinetInfo& cabinet : moved) {
        if (!stored->GetCabinetSize(cabinet, nullptr)) continue;
        const std::string name = CabinetFileName::ToString(cabinet);
        if (kept->GetCabinetSize(cabinet, nullptr)) {
            LogRecordStart(LogLevel::Log)
                << device << ": extra cabinet " << name
                << " was copied to obsolete folder, but not cleaned from device's storage. Please make sure it was "
                   "copied correctly and then remove it manually.";
        } else {
            LogRecordStart(LogLevel::Log) << device << ": extra cabinet " << name << " was not copied.";
        }
    }
}
