/*
 * Keeps a registry of a table's data and index component files and brings them into line with
 * their local seals and with a remote catalog. SynchronizeComponents walks each component group: a
 * data file that fails its seal check is removed if transient or rebuilt from remote slices, then
 * resealed, and an index file is removed when the group's partial flag is set or its own seal does
 * not match. Downloads assemble the file in a temporary beside the target through
 * SynchronizeSlices and replace the target only after its header checks out. CommitComponents
 * first scans every registered data file for damage, then pushes each non-transient data file's
 * slices to the remote catalog, and only then reseals every component. The component map, guarded
 * by a recursive mutex, and the cached remote slice listing are the state these steps share.
 */
#include "storage/backupregister/ComponentSynchronizer.h"

#include <algorithm>
#include <exception>

#include "base/PathJoin.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/RetryableActionException.h"
#include "storage/backupregister/LocalComponentFiles.h"
#include "storage/backupregister/LocalSliceTargets.h"
#include "storage/backupregister/LocalSlices.h"
#include "storage/catalog/ScopedCatalogDescent.h"

namespace {

// Every message from this file starts with the same prefix, so its lines can be picked out of a
// shared log; the level defaults to Debug.
LogRecord ComponentLog(int32_t level = LogLevel::Debug) {
    LogRecord record = LogRecordStart(level);
    record << "[Component Synchronizer] ";
    return record;
}

// A name missing from the listing leaves fileSize at -1 and modificationTime at 0. Later code
// treats a negative size as "no file", and CommitComponent asserts exactly -1. Directory entries
// are skipped, and the first matching file entry wins.
void RefreshFromListing(BackupRegisterComponent& component, const std::vector<FileInfo>& listing) {
    component.fileSize = -1;
    component.modificationTime = 0;
    for (const FileInfo& entry : listing) {
        if (!entry.IsDirectory && entry.Name == component.name) {
            component.fileSize = int64_t(entry.Size);
            component.modificationTime = entry.LastWriteTime;
            return;
        }
    }
}

// The whole assembled file must be what its header says, or it is not used.
void CheckAssembledComponent(const std::string& path, const std::string& name) {
    // The file type comes from the component name, because the path being checked is the
    // "_"-prefixed temporary.
    const BackupRegisterFileType type = GetBackupRegisterFileType(name);
    LocalComponentReadStream stream(path);
    const SliceFileHeader header = ReadSliceFileHeaderFields(type, stream);
    // The header is compared with the real length on disk, so a download that stopped early or
    // overran is caught before the target is replaced.
    const std::string problem = SliceFileHeaderProblem(FileSystemHelper::GetFileSize(path), header);
    if (!problem.empty()) {
        throw BackupRegisterSynchronizationException("Downloaded component " + name + " is not whole: " + problem);
    }
}

// The damage check of a commit: the header and every record's deletion
// mark, read in slices through one buffer, without CRCs or slice copies.
void ScanComponentForDamage(const std::string& path, uint64_t fileSize, const std::string& name, bool strict,
                            IBackupRegisterCorruptionCollector& collector) {
    // If the header is invalid, a non-strict scan reports the header's byte range as damaged and
    // stops, while a strict scan throws. Only table files go on to a per-record scan.
    const BackupRegisterFileType type = GetBackupRegisterFileType(path);
    LocalComponentReadStream stream(path);
    const SliceFileHeader header = ReadSliceFileHeaderFields(type, stream);
    if (IsSliceFileHeaderInvalid(fileSize, header)) {
        if (strict) {
            throw BackupRegisterSynchronizationException("Header slice of " + FileTypeToString(type) + " " + path +
                                                         " is corrupted: " + SliceFileHeaderProblem(fileSize, header));
        }
        collector.Report(name, {0, header.bytes->size()});
        return;
    }
    if (type != BackupRegisterFileType::TableFile) return;
    // base is the number of records per slice. For example, with 10 records and base 4, the loop
    // reads chunks of 4, 4 and 2 records starting at 0, 4 and 8, named as slices 0, 1 and 2.
    const uint64_t base = ComputeSliceBase(header.recordSize);
    ByteVector chunk;
    for (uint64_t first = 0; first < header.recordsCount; first += base) {
        const uint64_t count = std::min(base, header.recordsCount - first);
        // One buffer is reused for every chunk, so memory stays at one slice's size however large
        // the file is.
        chunk.clear();
        // A short read means the file holds fewer records than its header claims. That is an
        // error, not damage to report.
        if (ReadAppendToVector(stream, chunk, count * header.recordSize) != count * header.recordSize) {
            throw BackupRegisterSynchronizationException("Component " + path + " ends early");
        }
        FindDamagedRecords(chunk, count, first, MakeLocalSliceName(path, first / base), name, collector);
    }
}

}  // namespace

// The local source supplies the catalog holding files and seals. The remote source supplies the
// catalog that slices are downloaded from and committed to.
ComponentSynchronizer::ComponentSynchronizer(std::shared_ptr<ICatalogSource> localSource,
                                             std::shared_ptr<ICatalogSource> remoteSource)
    : m_localSource(std::move(localSource)), m_remoteSource(std::move(remoteSource)) {}

std::vector<BackupRegisterComponent> ComponentSynchronizer::Components() const {
    // Returns copies, so callers can walk the components without holding the lock.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<BackupRegisterComponent> components;
    for (const auto& [id, component] : m_components) components.push_back(component);
    return components;
}

ComponentSynchronizer::Consistency ComponentSynchronizer::IsConsistent(SynchronizationLegacy::ICatalog& local,
                                                                       const BackupRegisterComponent& component,
                                                                       bool partial) {
    // A negative seal size yields inconsistent and partial, whatever kind the component is.
    const SealRecord seal = ReadSeal(local, component.name);
    Consistency result{false, partial};
    if (seal.Size < 0) {
        result.partial = true;
        return result;
    }
    // For a data file that exists and has a valid seal, consistent is always true. partial then
    // tells whether dependent indexes must be rebuilt. Here the passed-in partial value is
    // overwritten; it only survives for index components.
    if (component.kind == ComponentKind::Data) {
        result.partial = true;
        if (component.fileSize < 0) return result;
        result.consistent = true;
        if (component.modificationTime != seal.ModificationTime) return result;
        // Under policy 1 the file may have grown past its seal. For example, seal 100 and file 150
        // give partial false, but under any other policy the same sizes give partial true.
        const bool mismatch = component.modificationPolicy == 1 ? seal.Size > component.fileSize
                                                                 : seal.Size != component.fileSize;
        result.partial = mismatch;
        return result;
    }
    // An index counts only when it exists and matches its seal's size and time exactly; a
    // component of any other kind stays inconsistent.
    if (component.kind == ComponentKind::Index) {
        result.consistent = component.fileSize >= 0 && component.fileSize == seal.Size &&
                            component.modificationTime == seal.ModificationTime;
    }
    return result;
}

bool ComponentSynchronizer::IsRegistered(const std::string& name, int32_t policy) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const auto& [id, component] : m_components) {
        if (component.name == name) {
            // A name registered twice must carry the same modification policy each time.
            QUINDLE_ASSERT(component.modificationPolicy == policy);
            return true;
        }
    }
    return false;
}

void ComponentSynchronizer::Register(const BackupRegisterComponent& component, uint32_t identifierBase) {
    // The mutex is recursive because IsRegistered takes the same lock again on this thread.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (IsRegistered(component.name, component.modificationPolicy)) return;
    // identifierBase fills the high bits. For example, base 2 with counter 5 gives 2*65536+5 =
    // 131077. A name that is already registered gets no new id and does not advance the counter.
    const uint32_t id = m_counter + identifierBase * 0x10000;
    ++m_counter;
    m_components.emplace(id, component);
}

void ComponentSynchronizer::RemoveComponentFiles(SynchronizationLegacy::ICatalog& local, const std::string& name) {
    if (SynchronizationLegacy::CatalogFileExistsWithRetries(local, name, DefaultAttemptsLimit)) {
        SynchronizationLegacy::CatalogRemoveFileWithRetries(local, name, DefaultAttemptsLimit);
    }
    // The seal is removed even when the file was absent, so no seal outlives its file.
    RemoveSeal(local, name);
}

void ComponentSynchronizer::SynchronizeComponents(ITableComponentEnumerator& enumerator, uint32_t identifierBase,
                                                  bool* indexRemoved, uint64_t attempts, bool) {
    // indexRemoved is optional. When it is given, it ends true if any index file of any group was
    // deleted.
    if (indexRemoved) *indexRemoved = false;
    SynchronizationLegacy::CatalogPtr local = m_localSource->GetCatalog();
    std::vector<FileInfo> listing = SynchronizationLegacy::ListCatalogFolderWithRetries(*local, attempts);
    SynchronizationLegacy::CatalogPtr remote = m_remoteSource->GetCatalog();
    const std::string folder = enumerator.GetPath();
    for (const TableComponents& group : enumerator.EnumerateComponents()) {
        bool partial = false;
        for (const std::string& name : group.dataFiles) {
            BackupRegisterComponent component;
            component.name = name;
            component.folder = folder;
            component.kind = ComponentKind::Data;
            component.modificationPolicy = group.modificationPolicy;
            component.transient = group.transient;
            RefreshFromListing(component, listing);
            // Each data file's result replaces partial. After the loop, the flag holds the state
            // returned for the group's last data file, which the index files then use.
            const Consistency state = IsConsistent(*local, component, partial);
            partial = state.partial;
            if (state.consistent) {
                ComponentLog() << "Updating data component " << name
                               << (state.partial ? ": partial consistent, index must be rebuilt." : ": consistent.");
            } else {
                bool kept = false;
                if (group.transient) {
                    ComponentLog() << "Updating data component " << name << ": inconsistent, transient, removing.";
                    RemoveComponentFiles(*local, name);
                } else {
                    ComponentLog() << "Updating data component " << name << ": inconsistent, downloading safe copy.";
                    // kept is true when the remote side had no slices, so the local file was left
                    // as it was. Its new seal is then written with Committed 0.
                    kept = !DownloadSafeCopy(component, *remote, attempts);
                }
                // The folder is listed again because the download or removal just changed the
                // file, and the new seal must record its real size and time.
                listing = SynchronizationLegacy::ListCatalogFolderWithRetries(*local, attempts);
                BackupRegisterComponent refreshed = component;
                RefreshFromListing(refreshed, listing);
                SealRecord seal;
                if (refreshed.fileSize < 0) {
                    ComponentLog() << "Sealing missing component " << name << ".";
                    // A missing file is sealed with size 0 and the old listing's time. This gives
                    // it a non-negative seal, so the next pass does not treat it as unsealed.
                    seal.Size = 0;
                    seal.ModificationTime = component.modificationTime;
                } else {
                    ComponentLog() << "Sealing component " << name << ".";
                    seal.Size = refreshed.fileSize;
                    seal.ModificationTime = refreshed.modificationTime;
                    seal.Committed = kept ? 0 : 1;
                }
                WriteSeal(*local, name, seal);
                component = refreshed;
            }
            Register(component, identifierBase);
        }
        for (const std::string& name : group.indexFiles) {
            // An index already registered, by an earlier group or an earlier call, is neither
            // checked nor removed again.
            if (IsRegistered(name, group.modificationPolicy)) {
                ComponentLog() << "Updating index component " << name << ": up-to-date.";
                continue;
            }
            BackupRegisterComponent component;
            component.name = name;
            component.folder = folder;
            component.kind = ComponentKind::Index;
            component.modificationPolicy = group.modificationPolicy;
            component.transient = group.transient;
            RefreshFromListing(component, listing);
            // If the group's partial flag is already set, the index is dropped without reading its
            // seal.
            const bool inconsistent = partial || !IsConsistent(*local, component, partial).consistent;
            if (inconsistent) {
                ComponentLog() << "Updating index component " << name << ": inconsistent, removing.";
                RemoveComponentFiles(*local, name);
                if (indexRemoved) *indexRemoved = true;
            } else {
                ComponentLog() << "Updating index component " << name << ": consistent.";
            }
            Register(component, identifierBase);
        }
    }
}

bool ComponentSynchronizer::DownloadSafeCopy(const BackupRegisterComponent& component,
                                             SynchronizationLegacy::ICatalog& remote, uint64_t attempts) {
    try {
        return DownloadOnce(component, remote, attempts);
    } catch (const BackupRegisterSynchronizationException& failure) {
        ComponentLog(LogLevel::Warning) << "Download of component " << component.name
                                        << " failed, listing again and retrying: " << failure.what();
        // Dropping the cached listing forces DownloadOnce to list the remote slices again, in case
        // the failure came from a stale listing. A second failure is thrown to the caller.
        m_remoteSlices.reset();
        return DownloadOnce(component, remote, attempts);
    }
}

bool ComponentSynchronizer::DownloadOnce(const BackupRegisterComponent& component,
                                         SynchronizationLegacy::ICatalog& remote, uint64_t attempts) {
    // The remote slice listing is fetched once and shared by every download until it is reset.
    if (!m_remoteSlices) m_remoteSlices = ListRemoteSlices(remote, attempts);
    FileSystemHelper::CreateDirectories(component.folder);
    const std::string target = JoinPath(component.folder, component.name);
    const std::string temporary = JoinPath(component.folder, "_" + component.name);
    // A leftover temporary from an earlier failed run is removed first, so the new file is written
    // from empty.
    if (FileSystemHelper::Exists(temporary)) FileSystemHelper::Remove(temporary);
    BackupRegisterCorruptionCollector collector;
    // The remote component acts as the source side of SynchronizeSlices and hands out its slices
    // in order.
    RemoteBackupRegisterSliceManipulator source(0, component, *m_remoteSlices, remote, component.modificationPolicy,
                                                true, attempts, RemoteBackupRegisterSliceManipulator::kDownloadRole,
                                                collector, false);
    // Returns false without touching the target. This is the case that leaves the local file kept.
    if (!source.HasNext()) {
        // The only copy left may be the local one: it is never thrown away here.
        if (FileSystemHelper::Exists(target)) {
            ComponentLog(LogLevel::Warning) << "Remote copy of component " << component.name
                                            << " has no slices; the local file is kept.";
        }
        return false;
    }
    try {
        // The delta target lists the slices of the existing local file. Slices of the same name
        // are kept from that file, and only the others are taken from the remote source, all
        // written into the temporary.
        auto writer = std::make_shared<FileItemWriteStream>(temporary);
        // Deletion marks are kept as stored: the CRC leaves them out, so a
        // kept or downloaded slice carries the marks it had.
        LocalBackupRegisterDeltaSliceManipulator delta(std::make_unique<WriteStreamSliceManipulator>(writer), target,
                                                       component.fileSize < 0 ? 0 : uint64_t(component.fileSize),
                                                       false, &collector, component.name);
        SynchronizeSlices(source, delta);
        // The writer is closed before the check, so the header is read back from a complete file
        // on disk.
        writer->Close();
        CheckAssembledComponent(temporary, component.name);
        FileSystemHelper::ReplaceFile(target, temporary);
    } catch (...) {
        // Any failure removes the partial temporary, so the target is never replaced by an
        // unchecked file.
        if (FileSystemHelper::Exists(temporary)) FileSystemHelper::Remove(temporary);
        RethrowAsSynchronizationException();
    }
    return true;
}

bool ComponentSynchronizer::FindCorruption(const std::vector<BackupRegisterComponent>& components, bool strict,
                                           BackupRegisterCorruptionCollector& collector, std::vector<bool>& damaged) {
    // damaged is indexed like components, so the caller can match flags to components by position.
    damaged.assign(components.size(), false);
    for (size_t i = 0; i < components.size(); ++i) {
        const BackupRegisterComponent& component = components[i];
        // Transient, index and missing components are not scanned.
        if (component.kind != ComponentKind::Data || component.transient || component.fileSize < 0) continue;
        // A separate collector per component shows whether this component in particular is
        // damaged. The shared collector only gets a {0, 0} marker under its name.
        BackupRegisterCorruptionCollector own;
        ScanComponentForDamage(JoinPath(component.folder, component.name), uint64_t(component.fileSize),
                               component.name, strict, own);
        if (own.HasCorruption()) {
            damaged[i] = true;
            own.LogAll();
            collector.Report(component.name, {0, 0});
        }
    }
    return collector.HasCorruption();
}

void ComponentSynchronizer::CommitComponents(bool strict) {
    BackupRegisterCorruptionCollector collector;
    // Only a NoConnectionException repeats CommitAction, with no attempt limit. The collector is
    // shared by every attempt, and any other exception stops the commit.
    RunRetryable<NoConnectionException>([&] { CommitAction(strict, collector); }, NoRetryHook{},
                                        RetryableActionLimits::UnlimitedAttempts);
    // Damage found by the scan or reported while committing slices surfaces here, after the
    // retries end.
    if (collector.HasCorruption()) throw BackupRegisterCorruptionException();
}

void ComponentSynchronizer::CommitAction(bool strict, BackupRegisterCorruptionCollector& collector) {
    // The cached listing is dropped at the start of each attempt, so a retry lists the remote
    // slices afresh.
    m_remoteSlices.reset();
    SynchronizationLegacy::CatalogPtr local = m_localSource->GetCatalog();
    const std::vector<FileInfo> listing =
        SynchronizationLegacy::ListCatalogFolderWithRetries(*local, DefaultAttemptsLimit);
    SynchronizationLegacy::CatalogPtr remote = m_remoteSource->GetCatalog();
    std::vector<uint32_t> ids;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // Sizes and times are refreshed in the map itself under the lock, so the snapshot taken
        // next reflects the files as they are now.
        for (auto& [id, component] : m_components) {
            RefreshFromListing(component, listing);
            ids.push_back(id);
        }
    }
    std::vector<BackupRegisterComponent> components = Components();
    // Damage anywhere stops the commit before anything remote changes;
    // the damaged components lose their seals, so that the next
    // synchronization replaces them by the remote copy.
    std::vector<bool> damaged;
    if (FindCorruption(components, strict, collector, damaged)) {
        for (size_t i = 0; i < components.size(); ++i) {
            // Without a seal, a damaged component fails IsConsistent on the next synchronization
            // and is downloaded again.
            if (damaged[i]) RemoveSeal(*local, components[i].name);
        }
        return;
    }
    std::vector<bool> committed(components.size(), false);
    for (size_t i = 0; i < components.size(); ++i) {
        const BackupRegisterComponent& component = components[i];
        if (component.kind != ComponentKind::Data || component.transient) continue;
        const SealRecord seal = ReadSeal(*local, component.name);
        // The remote listing is fetched lazily with 3 attempts, and only when there is a data
        // component to commit.
        if (!m_remoteSlices) m_remoteSlices = ListRemoteSlices(*remote, 3);
        ComponentLog() << "Committing data component " << component.name << ".";
        // A throw here leaves every seal unwritten. The retry then starts over from a fresh
        // listing and commits every component again.
        CommitComponent(component, *remote, seal, collector, strict);
        committed[i] = true;
    }
    // Every component is resealed, index and transient ones included. Committed marks which ones
    // were pushed.
    for (size_t i = 0; i < components.size(); ++i) {
        ComponentLog() << "Sealing component " << components[i].name << ".";
        SealRecord seal;
        seal.Size = components[i].fileSize;
        seal.ModificationTime = components[i].modificationTime;
        seal.Committed = committed[i] ? 1 : 0;
        WriteSeal(*local, components[i].name, seal);
    }
}

void ComponentSynchronizer::CommitComponent(const BackupRegisterComponent& component,
                                            SynchronizationLegacy::ICatalog& remote, const SealRecord& seal,
                                            BackupRegisterCorruptionCollector& collector, bool strict) {
    if (component.fileSize < 0) {
        // -1 is the value RefreshFromListing sets when the file is not in the listing.
        QUINDLE_ASSERT(component.fileSize == -1);
        ComponentLog() << "Skip committing of component \"" << component.name << "\", it does not exist.";
        return;
    }
    try {
        // The local file is read in slices, and the remote target is told that slice size through
        // Base().
        LocalBackupRegisterSliceIterator slices(JoinPath(component.folder, component.name),
                                                uint64_t(component.fileSize), false, true, &collector, component.name,
                                                strict);
        RemoteBackupRegisterSliceManipulator target(
            static_cast<uint32_t>(slices.Base()), component, *m_remoteSlices, remote,
            seal.Rewrite == 1 ? 3 : component.modificationPolicy, true, 3,
            RemoteBackupRegisterSliceManipulator::kCommitRole, collector, strict);
        SynchronizeSlices(slices, target);
    } catch (const NoConnectionException& failure) {
        // A lost connection is logged only at debug level, because CommitComponents retries it.
        // Other failures are logged as warnings; both are thrown again.
        ComponentLog() << "Tried to commit component \"" << component.name << "\" : " << failure.what();
        throw;
    } catch (const std::exception& failure) {
        ComponentLog(LogLevel::Warning) << "Failed to commit component \"" << component.name
                                        << "\" : " << failure.what();
        throw;
    }
}
