/*
 * Moves a seed that carries its own backup register to the cloud. First the seed's cabinets are
 * uploaded to the cabinet node and their register records are repointed there. Only after every
 * cabinet has arrived does the seed's register folder replace the account's register on the home
 * node. That swap keeps the old remote register under another name until the new one is uploaded
 * and its file list matches the local one, so a failure or an interrupted run can bring the old
 * register back.
 */
#include "commands/cloud/seeding/BackupRegisterSeeding.h"

#include <algorithm>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <system_error>
#include <vector>

#include "base/Exception.h"
#include "commands/cloud/seeding/LocationWiseSeeding.h"
#include "commands/cloud/seeding/SeedSynchronization.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "storage/backupregister/RevisionMarkers.h"
#include "storage/backupregister/StorageLayouts.h"
#include "storage/cabinets/CabinetLocator.h"
#include "storage/cabinets/CabinetNames.h"
#include "storage/cabinets/CabinetSynchronizer.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/LegacyCrashProofLocalFileSystem.h"
#include "storage/catalog/RemoveFolderRecursively.h"
#include "storage/factories/RemoteCatalogsFactory.h"
#include "storage/sync/LegacyCatalogSynchronizer.h"

namespace {

constexpr const char* kRegisterPrefix = "[SeedsUploadCommand] ";
// Each remote listing, existence check, folder creation and recursive removal here is tried up to
// three times.
constexpr uint64_t kRegisterAttempts = 3;

// The cabinet node's cabinet folder, anew each call.
class CabinetNodeSource : public ICabinetCatalogSource {
public:
    explicit CabinetNodeSource(IStorageLayout& layout) : m_layout(layout) {}
    CatalogPtr CreateCatalog() override { return m_layout.GetCabinetsCatalog(); }

private:
    IStorageLayout& m_layout;
};

// Shows the register upload on the console and reports it as type "br".
class BackupRegisterUploadObserver : public ISynchronizationNotifiee {
public:
    BackupRegisterUploadObserver(std::string contractName, SeedingProgressReporter* reporter)
        : m_contractName(std::move(contractName)), m_reporter(reporter) {
        std::cout << "Backup register upload started\n" << std::flush;
    }
    void OnScanningStarted() override {}
    void OnSynchronizationStarted(const ICatalogSynchronizer::Report& report) override { OnUpdate(report); }
    void OnUpdate(const ICatalogSynchronizer::Report& report) override {
        // A zero total is skipped to avoid dividing by zero; with 512 of 2048 bytes done the line
        // reads 25.000%, and the same value is posted under the device name.
        if (report.TotalSize == 0) return;
        const double percentage =
            static_cast<double>(report.ProcessedSize) / static_cast<double>(report.TotalSize) * 100.0;
        std::cout << "Backup register uploaded - " << std::fixed << std::setprecision(3) << percentage << "%\n"
                  << std::flush;
        if (m_reporter != nullptr) m_reporter->Post(m_contractName, "br", percentage);
    }
    void OnFinished() override { std::cout << "Backup register upload completed\n" << std::flush; }
    // Failure and cancellation both set the flag that the upload checks after Run returns.
    void OnFailed(const std::string& text) override {
        m_failed = true;
        std::cout << "Backup register upload failed. Reason: " << text << '\n' << std::flush;
    }
    void OnInterrupted() override {
        m_failed = true;
        std::cout << "Backup register upload cancelled\n" << std::flush;
    }
    bool Failed() const { return m_failed; }

private:
    std::string m_contractName;
    SeedingProgressReporter* m_reporter;
    bool m_failed = false;
};

using RegisterListing = std::vector<std::pair<std::string, uint64_t>>;

// Walks the remote folder depth first and records each file as its path below the start, joined
// with '/', together with its size; folders add no entry of their own. For example, file x in
// subfolder a is listed as a/x.
void ListRemoteRegister(ICatalog& catalog, const SharedPath& folder, const std::string& prefix,
                        RegisterListing& listing) {
    for (const FileInfo& entry : ListWithRetries(catalog, folder, kRegisterAttempts)) {
        const std::string name = prefix + entry.Name;
        if (entry.IsDirectory) {
            ListRemoteRegister(catalog, folder / entry.Name, name + "/", listing);
        } else {
            listing.emplace_back(name, entry.Size);
        }
    }
}

// Lists local files relative to the folder with their sizes and sorts them, so this list can be
// compared pair by pair with the sorted remote list.
RegisterListing ListLocalRegister(const std::string& folder) {
    RegisterListing listing;
    for (const std::string& file : FileSystemHelper::ListFilesRecursively(folder, true, false)) {
        listing.emplace_back(file, FileSystemHelper::GetFileSize(folder + "/" + file));
    }
    std::sort(listing.begin(), listing.end());
    return listing;
}

// Puts the two register tables from the work folder into the seed's register. Each table is copied
// to a .new file first and then renamed over the old one, so the target holds either the old table
// or the complete new one.
void CopyRegisterTables(const std::string& from, const std::string& to) {
    FileSystemHelper::CreateDirectoriesIfMissing(to);
    for (const char* table : {"c.d", "cl.d"}) {
        const std::string target = to + "/" + table;
        const std::string staged = target + ".new";
        FileSystemHelper::CopyFile(from + "/" + table, staged, true);
        // The working copy is the owner's alone; the seed's table keeps the
        // mode it had.
        std::error_code error;
        const std::filesystem::perms kept = std::filesystem::status(target, error).permissions();
        // When the target is missing, status fails and the staged copy keeps whatever mode the
        // copy gave it.
        if (!error) std::filesystem::permissions(staged, kept, std::filesystem::perm_options::replace, error);
        FileSystemHelper::RenameReplacing(staged, target);
    }
}

}  // namespace

void UploadSeedBackupRegister(const std::string& localRegister, RemoteCatalogsFactory& remote,
                              const StorageNodeEndpoint& home, SeedingProgressReporter* reporter,
                              const std::string& deviceName) {
    const CatalogPtr storage = remote.CreateCatalog(EndpointBelow(home, "storage"));
    const SharedPath reg("reg");
    const SharedPath original("reg_orig");
    if (FolderExistsWithRetries(*storage, original, kRegisterAttempts)) {
        // An earlier run stopped before its register was complete: the
        // old register is the one to keep.
        LogRecordStart(LogLevel::Warning) << kRegisterPrefix
                                          << "The previous register left by an interrupted upload is put back";
        if (FolderExistsWithRetries(*storage, reg, kRegisterAttempts)) {
            RemoveFolderRecursively(*storage, reg, kRegisterAttempts);
        }
        storage->RenameFolder(original, reg, false);
    }
    // After the leftover check, reg is moved aside as reg_orig so the new register is built in an
    // empty reg folder; with no earlier register, nothing is moved.
    const bool hadRegister = FolderExistsWithRetries(*storage, reg, kRegisterAttempts);
    if (hadRegister) storage->RenameFolder(reg, original, false);
    try {
        CreateFolderWithRetries(*storage, reg, kRegisterAttempts);
        // The remote factory is wrapped in a shared pointer with an empty deleter because the
        // caller owns it; the caller's factory must outlive the synchronizer.
        auto synchronizer = SynchronizationLegacy::CreateCatalogSynchronizer(
            std::make_shared<LocalFolderCatalogFactory>(localRegister),
            std::make_shared<EndpointCatalogFactory>(std::shared_ptr<RemoteCatalogsFactory>(&remote, [](auto*) {}),
                                                     EndpointBelow(home, "storage/reg")));
        auto observer = std::make_shared<BackupRegisterUploadObserver>(deviceName, reporter);
        synchronizer->Run(observer, 1);
        // A failure seen by the observer and an error message left by the synchronizer both end
        // the upload through the catch below.
        if (observer->Failed() || !synchronizer->GetErrorMessage().empty()) {
            ThrowException101(MessageStream() << "Backup register upload failed: " << synchronizer->GetErrorMessage());
        }
        // The upload counts as done only when every file name and size in the remote reg equals
        // the local register's; an extra, missing or differently sized file fails it.
        RegisterListing uploaded;
        ListRemoteRegister(*storage, reg, "", uploaded);
        std::sort(uploaded.begin(), uploaded.end());
        if (uploaded != ListLocalRegister(localRegister)) {
            ThrowException101(MessageStream() << "Backup register upload could not be verified.");
        }
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Error) << kRegisterPrefix << "Backup register upload failed: " << failure.what();
        // Without an earlier register there is nothing to put back, and whatever reached reg stays
        // there.
        if (hadRegister) {
            try {
                if (FolderExistsWithRetries(*storage, reg, kRegisterAttempts)) {
                    RemoveFolderRecursively(*storage, reg, kRegisterAttempts);
                }
                storage->RenameFolder(original, reg, false);
            } catch (const std::exception& restore) {
                LogRecordStart(LogLevel::Error) << kRegisterPrefix
                                                << "The previous register stays as reg_orig: " << restore.what();
            }
        }
        throw;
    }
    // Reached only after verification; a failure to remove reg_orig is only logged and leaves that
    // folder behind.
    if (hadRegister) {
        try {
            RemoveFolderRecursively(*storage, original, kRegisterAttempts);
        } catch (const std::exception& failure) {
            LogRecordStart(LogLevel::Error) << kRegisterPrefix << "Cannot remove temporary reg folder. Reason: "
                                            << failure.what();
        }
    }
}

bool PerformBackupRegisterSeeding(const std::string& deviceFolder, const std::string& workFolder,
                                  IStorageLayout& layout, RemoteCatalogsFactory& remote,
                                  const StorageNodeEndpoint& home, const StorageNodeEndpoint& cabinetNode,
                                  int32_t threadCount, ICabinetLocator& seedStore, CabinetPersistency& cabinets,
                                  SeedingProgressTracker& tracker, SeedingProgressReporter* reporter,
                                  const std::string& deviceName) {
    const std::string seedRegister = deviceFolder + "/storage/reg";
    // The tracker belongs to the caller; the shared pointer with an empty deleter only lends it to
    // the synchronizer as the progress listener.
    const std::shared_ptr<SeedingProgressTracker> listener(&tracker, [](SeedingProgressTracker*) {});
    TransferCallbackHolder holder(std::make_shared<CabinetNodeSource>(layout));
    CabinetLocator target(layout.GetCabinetsCatalog());
    bool anyCabinet = false;
    bool changed = false;
    std::cout << "Start cabinets uploading\n" << std::flush;
    {
        // A thread count of 0 or below is passed as 1; for example, -4 becomes 1.
        CabinetSynchronizer synchronizer(&holder, nullptr, static_cast<uint64_t>(std::max(threadCount, 1)), "");
        // The first error, from either enumeration or waiting, is kept and rethrown only after
        // WaitForCompletion, so transfers already started finish before the synchronizer goes out
        // of scope.
        std::exception_ptr failure;
        try {
            auto seeded = seedStore.EnumerateCabinets(SearchScope::AllLocations, nullptr);
            CabinetRecord local;
            while (seeded && seeded->Next(local)) {
                // Set for every enumerated cabinet, including those skipped below, so the result
                // is true whenever the seed holds any cabinet.
                anyCabinet = true;
                if (!local.Id.IsPresent() || !cabinets.CabinetExists(local.Id.Value())) {
                    LogRecordStart(LogLevel::Warning) << kRegisterPrefix << "Cabinet '"
                                                      << CabinetFileName::ToString(local)
                                                      << "' is not in the backup register. Skip it.";
                    continue;
                }
                CabinetRecord record = cabinets.GetCabinetInfo(local.Id.Value());
                // A record whose location is unset or names another node is repointed to the
                // cabinet node and saved; changed then triggers the register rewrite after the
                // loop.
                if (!record.Location.IsPresent() || record.Location.Value().Get() != cabinetNode.Guid) {
                    record.Location = cabinetNode.Guid;
                    cabinets.UpdateCabinetInfo(record);
                    changed = true;
                }
                int64_t size = 0;
                // A cabinet already on the node with the register's size counts as done without
                // another transfer; a size mismatch or a failed size lookup uploads it again.
                if (target.GetCabinetSize(record, &size) && size == record.Size) {
                    tracker.RecordCabinet(record, true);
                    continue;
                }
                synchronizer.SynchronizeCabinet(record, seedStore.OpenCabinet(record), listener);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            synchronizer.WaitForCompletion();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        if (failure) std::rethrow_exception(failure);
    }
    std::cout << "Finish cabinet uploading\n\n" << std::flush;
    const std::vector<CabinetRecord> failed = tracker.FailedCabinets();
    if (!failed.empty()) {
        ThrowException101(MessageStream() << failed.size() << " cabinet(s) failed to upload. Run the command "
                                          << "again to upload them.");
    }
    // Only when a location changed are the metadata flushed, the two tables copied into the seed's
    // register and the revision raised by one, for example from 7 to 8.
    if (changed) {
        cabinets.FlushCabinetMetaData();
        CopyRegisterTables(workFolder, seedRegister);
        const std::string revisionFolder = seedRegister + "/revision";
        FileSystemHelper::CreateDirectoriesIfMissing(revisionFolder);
        RevisionManager revision(std::make_shared<SynchronizationLegacy::CrashProofLocalFileSystem>(revisionFolder),
                                 "rev_man", 3);
        revision.ChangeRevision(revision.GetRevision() + 1);
    }
    std::cout << "Start backup register uploading\n" << std::flush;
    // The register is uploaded on every run that gets this far, even when no record changed.
    UploadSeedBackupRegister(seedRegister, remote, home, reporter, deviceName);
    std::cout << "Finish backup register uploading\n\n" << std::flush;
    return anyCabinet;
}
