/*
 * Handles the remote side of slice synchronization over a catalog listing sorted by name. The
 * manipulator finds the first entry named after the component and its base, then walks consecutive
 * entries as slices. Along the way it skips slices of other bases, ill-formed names and
 * overlapping slices, and removes temporary ones. Outside downloads it fills gaps with empty
 * filler slices, while downloads throw on gaps and short slices. PlaceSlice uploads a
 * gzip-compressed slice and removes the remote slice it replaces; Finish clears leftover slices by
 * policy and then removes slices of any other base. A remote slice downloads, checks size,
 * decompresses and checks its CRC only when its content is asked for.
 */
#include "storage/backupregister/RemoteSliceManipulator.h"

#include <ctime>
#include <exception>
#include <limits>

#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "core/util/BufferReadStream.h"
#include "storage/backupregister/SliceGzip.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/MemoryDataStreams.h"
#include "storage/catalog/MemoryStreamFactories.h"

namespace {

constexpr const char* kRemoteTag = "[RemoteBackupRegisterSliceManipulator] ";

LogRecord RemoteLog(int32_t level) {
    LogRecord record = LogRecordStart(level);
    record << kRemoteTag;
    return record;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// The listing is fetched with retries and kept sorted for the cursors below.
std::unique_ptr<SortedFileList> ListRemoteSlices(SynchronizationLegacy::ICatalog& catalog, uint64_t attempts) {
    return std::make_unique<SortedFileList>(SynchronizationLegacy::ListCatalogFolderWithRetries(catalog, attempts));
}

RemoteBackupRegisterSlice::RemoteBackupRegisterSlice(const SliceHash& hash, SynchronizationLegacy::ICatalog& catalog,
                                                     std::string fileName, int64_t storedSize,
                                                     BackupRegisterFileType fileType, uint64_t attempts)
    : m_hash(hash),
      m_catalog(catalog),
      m_fileName(std::move(fileName)),
      m_storedSize(storedSize),
      m_fileType(fileType),
      m_attempts(attempts) {}

uint32_t RemoteBackupRegisterSlice::GetSize() {
    QUINDLE_ASSERT_TEXT("!\"The function should be removed due to use of streaming mechanisms\"");
    return 0;
}

uint32_t RemoteBackupRegisterSlice::GetOccupiedSize() {
    // The stored size comes from the listing and must fit the 32-bit return value.
    if (m_storedSize < 0 || m_storedSize > int64_t(std::numeric_limits<uint32_t>::max())) {
        throw BackupRegisterSynchronizationException("Slice " + m_fileName + " has a size out of range: " +
                                                     std::to_string(m_storedSize));
    }
    return static_cast<uint32_t>(m_storedSize);
}

std::unique_ptr<IContentReadStream> RemoteBackupRegisterSlice::GetContent() {
    if (m_storedSize < 0) {
        throw BackupRegisterSynchronizationException("Slice " + m_fileName + " has a negative size");
    }
    RemoteLog(LogLevel::Debug) << "Downloading slice " << Quoted(m_fileName) << " ...";
    std::shared_ptr<std::vector<uint8_t>> compressed;
    try {
        DataStreamPtr reader = m_catalog.CreateFileReader(m_fileName);
        // The whole compressed slice is downloaded into memory; any failure, including one while
        // closing, is rethrown as a synchronization exception.
        compressed = DownloadStreamToMemory(reader, m_storedSize, m_fileName, m_attempts);
        SynchronizationLegacy::CloseStreamQuietly(reader, m_attempts);
    } catch (...) {
        RethrowAsSynchronizationException();
    }
    RemoteLog(LogLevel::Debug) << "Downloaded slice " << Quoted(m_fileName) << ".";
    // A download shorter or longer than the listed size counts as incomplete.
    if (compressed->size() != static_cast<uint64_t>(m_storedSize)) {
        throw BackupRegisterSynchronizationException("Slice " + m_fileName + " is incomplete: " +
                                                     std::to_string(compressed->size()) + " of " +
                                                     std::to_string(m_storedSize) + " bytes");
    }
    auto content = std::make_shared<ByteVector>(GunzipSliceBytes(*compressed, m_fileName));
    // Only table data slices get a record-size check; header slices are checked by CRC alone.
    const bool dataOfTable = m_fileType == BackupRegisterFileType::TableFile && !m_hash.IsHeader();
    if (dataOfTable && !CheckSliceSize(*content, m_hash.RecordsCount(), m_fileName)) {
        throw BackupRegisterSynchronizationException("Possibly corrupted Backup Register slice: " + m_fileName +
                                                     " Invalid size " + std::to_string(content->size()));
    }
    // The CRC is taken over the decompressed bytes and must equal the CRC encoded in the slice
    // name.
    const uint32_t crc = ComputeSliceContentCrc(m_fileType, m_hash, content->data(), content->size());
    if (crc != m_hash.crc) {
        LogRecordStart(LogLevel::Error) << "Possibly corrupted Backup Register slice: " << m_fileName
                                        << " Invalid CRC";
        throw BackupRegisterSynchronizationException("Possibly corrupted Backup Register slice: " + m_fileName +
                                                     " Invalid CRC");
    }
    return std::make_unique<BufferReadStream>(content);
}

std::unique_ptr<IContentReadStream> FillerSlice::GetContent() {
    // A filler stands for missing records and hands out no bytes.
    return std::make_unique<BufferReadStream>(std::make_shared<ByteVector>());
}

RemoteBackupRegisterSliceManipulator::RemoteBackupRegisterSliceManipulator(
    uint32_t base, const BackupRegisterComponent& component, const SortedFileList& listing,
    SynchronizationLegacy::ICatalog& catalog, int32_t policy, bool verifyDownloads, uint64_t attempts, int role,
    IBackupRegisterCorruptionCollector& collector, bool failOnCorruption)
    : m_base(base),
      m_componentName(component.name),
      m_prefix(component.name + "_"),
      m_listing(listing),
      m_cursor(listing),
      m_catalog(catalog),
      m_policy(policy),
      m_verifyDownloads(verifyDownloads),
      m_attempts(attempts),
      m_role(role),
      m_collector(collector),
      m_failOnCorruption(failOnCorruption),
      m_fileType(GetBackupRegisterFileType(component.name)) {
    // With a known base the prefix names it; with base 0 the first slice entry found fixes the
    // base and the prefix.
    if (m_base != 0) m_prefix += SliceHash::BaseToString(m_base) + "_";
    // Leaves the cursor on the first matching entry; if none matches, m_onEntry stays false and
    // the walk is empty.
    while (m_cursor.MoveNext()) {
        const std::string& name = m_cursor.Current().Name;
        SliceHash hash;
        if (name.compare(0, m_prefix.size(), m_prefix) == 0 &&
            ParseSliceHash(m_base, name.substr(m_prefix.size()), hash)) {
            if (m_base == 0) {
                m_base = hash.base;
                m_prefix += SliceHash::BaseToString(m_base) + "_";
            }
            m_onEntry = true;
            break;
        }
    }
}

void RemoteBackupRegisterSliceManipulator::MoveOn() { m_onEntry = m_cursor.MoveNext(); }

bool RemoteBackupRegisterSliceManipulator::HasNext() {
    // A slice not yet taken with Next is offered again without moving the cursor.
    if (m_current && !m_currentTaken) return true;
    for (;;) {
        if (!m_onEntry) {
            m_current.reset();
            return false;
        }
        const FileInfo& entry = m_cursor.Current();
        SliceHash otherBase;
        // Names of this component that parse with some other base match this test; other names
        // fall through to the prefix check.
        if (entry.Name.compare(0, m_componentName.size() + 1, m_componentName + "_") == 0 &&
            ParseSliceHash(0, entry.Name.substr(m_componentName.size() + 1), otherBase) &&
            otherBase.base != m_base) {
            // A slice of an older slicing sorts among the current ones;
            // Finish removes it, and the walk goes on past it.
            MoveOn();
            continue;
        }
        // In the sorted listing the entries sharing the prefix sit together, so the first other
        // name ends the walk.
        if (entry.Name.compare(0, m_prefix.size(), m_prefix) != 0) {
            m_current.reset();
            return false;
        }
        SliceHash parsed;
        if (!ParseSliceHash(m_base, entry.Name.substr(m_prefix.size()), parsed)) {
            LogRecordStart(LogLevel::Warning) << "Skip ill-formed slice name: " << Quoted(entry.Name);
            MoveOn();
            continue;
        }
        if (!parsed.IsWellFormed()) {
            RemoteLog(LogLevel::Error) << "Ill-formed slice name: " << Quoted(entry.Name) << ". Skipped.";
            MoveOn();
            continue;
        }
        // Temporary slices are removed and skipped; a failed removal is ignored.
        if (parsed.temporary) {
            try {
                SynchronizationLegacy::CatalogRemoveFileWithRetries(m_catalog, entry.Name, m_attempts);
                RemoteLog(LogLevel::Warning) << "Temporary slice has been removed: " << Quoted(entry.Name) << ", "
                                             << entry.Size << ", " << entry.LastWriteTime;
            } catch (const std::exception&) {
            }
            MoveOn();
            continue;
        }
        uint64_t expectedFirst = 0;
        uint64_t expectedEnd = 0;
        bool incomplete = false;
        bool headerExpected = true;
        // With base 1000, a current slice 0 to 1000 expects the next to start at 1000 and begin
        // before 2000; a short one, 0 to 600, is marked incomplete and the next is expected at
        // 1000.
        if (m_current) {
            const SliceHash& p = m_currentHash;
            headerExpected = false;
            if (p.IsHeader() || uint64_t(p.end) >= uint64_t(p.first) + m_base) {
                expectedFirst = p.IsHeader() ? 0 : p.end;
            } else {
                RemoteLog(LogLevel::Warning) << "Incomplete slices found " << Quoted(m_currentName)
                                             << ". It will be used as is.";
                incomplete = true;
                expectedFirst = uint64_t(p.first) + m_base;
            }
            expectedEnd = expectedFirst + m_base;
        }
        const bool bothHeaders = m_current && m_currentHash.IsHeader() && parsed.IsHeader();
        // A slice starting before the expected record, or a second header after a header, is
        // skipped.
        if ((!headerExpected && parsed.first < expectedFirst) || bothHeaders) {
            RemoteLog(LogLevel::Warning) << "Overlapping slices found " << Quoted(m_currentName) << " and "
                                         << Quoted(entry.Name) << ". The last one is ignored.";
            MoveOn();
            continue;
        }
        // A download would rebuild the file without the records a short
        // slice lacks before the next one.
        if (incomplete && m_role == kDownloadRole) {
            m_current.reset();
            throw BackupRegisterSynchronizationException("Incomplete slice " + Quoted(m_currentName) +
                                                         " is followed by " + Quoted(entry.Name));
        }
        // Before any slice a non-header entry is a gap; after one, a gap is a start at or past the
        // expected end, such as 2000 after 0 to 1000.
        const bool gap = headerExpected ? !parsed.IsHeader() : parsed.first >= expectedEnd;
        if (gap) {
            if (m_role == kDownloadRole) {
                m_current.reset();
                if (headerExpected) throw MissingHeaderSliceBackupRegisterSynchronizationException(entry.Name);
                throw BackupRegisterSynchronizationException("Missing slice between " + Quoted(m_currentName) +
                                                             " and " + Quoted(entry.Name));
            }
            RemoteLog(LogLevel::Warning) << "Missing slice between " << Quoted(m_currentName) << " and "
                                         << Quoted(entry.Name);
            // The filler covers the missing records, for example 1000 to 2000, with CRC 0; the
            // cursor stays put so the entry is read on the next call.
            m_currentHash = SliceHash(m_base, static_cast<uint32_t>(expectedFirst), parsed.first, 0);
            m_current = std::make_shared<FillerSlice>(m_currentHash);
            m_currentTaken = false;
            // An empty name makes RemoveCurrent skip fillers, which have no remote file.
            m_currentName.clear();
            return true;
        }
        m_currentHash = parsed;
        m_current = std::make_shared<RemoteBackupRegisterSlice>(parsed, m_catalog, entry.Name,
                                                                static_cast<int64_t>(entry.Size), m_fileType,
                                                                m_attempts);
        m_currentTaken = false;
        m_currentName = entry.Name;
        // The cursor moves past the entry only once it is held as the current slice.
        MoveOn();
        return true;
    }
}

BackupRegisterSlicePtr RemoteBackupRegisterSliceManipulator::Next() {
    // HasNext loads the next slice when the current one was taken; at the end the current slice is
    // null.
    HasNext();
    if (!m_current) return nullptr;
    m_currentTaken = true;
    return m_current;
}

void RemoteBackupRegisterSliceManipulator::ThrowReadOnly() const {
    throw BackupRegisterSynchronizationException("Trying to update read only component: " +
                                                 Quoted(m_componentName));
}

uint64_t RemoteBackupRegisterSliceManipulator::PlaceSlice(const BackupRegisterSlicePtr& slice) {
    // Policy 0 is read-only: any placement throws.
    if (m_policy == 0) ThrowReadOnly();
    const std::string name = slice->GetName();
    SliceHash hash;
    // Base 0 lets a slice of any base be placed.
    if (!ParseSliceHash(0, name, hash)) {
        throw BackupRegisterSynchronizationException("Trying to place ill-formed hash: " + Quoted(name));
    }
    const std::string remoteName = RemoteSliceName(m_componentName, hash);
    try {
        // While corruption is known, good remote slices stay; only corrupted slices are uploaded,
        // under a corrupted name with the current time, unless that is to fail.
        if (m_collector.HasCorruption()) {
            // Damage was seen: good remote slices must not be replaced now.
            if (slice->IsCorrupted()) {
                if (m_failOnCorruption) {
                    throw BackupRegisterSynchronizationException("Slice " + remoteName + " is corrupted.");
                }
                UploadSlice(CorruptedSliceName(remoteName, std::time(nullptr)), *slice);
            }
        } else {
            UploadSlice(remoteName, *slice);
            ++m_slicesPlaced;
            // The remote slice held by the walk is removed after its replacement is uploaded.
            if (m_current) RemoveCurrent();
        }
    } catch (...) {
        RethrowAsSynchronizationException();
    }
    return 0;
}

void RemoteBackupRegisterSliceManipulator::RemoveCurrent() {
    if (m_currentName.empty()) return;
    SynchronizationLegacy::CatalogRemoveFileWithRetries(m_catalog, m_currentName, m_attempts);
}

void RemoteBackupRegisterSliceManipulator::UploadSlice(const std::string& remoteName, IBackupRegisterSlice& slice) {
    RemoteLog(LogLevel::Debug) << "Uploading slice " << Quoted(remoteName) << " ...";
    SharedByteVector held = slice.HeldContent();
    // Slices that hold no buffer have their whole content read into memory first.
    if (!held) held = std::make_shared<ByteVector>(ReadSliceContent(slice));
    const ByteVector compressed = GzipSliceBytes(held->data(), held->size());
    auto source = std::make_shared<MemoryReadStream>(compressed.data(), compressed.data() + compressed.size());
    DataStreamPtr writer = SynchronizationLegacy::CreateFileWriterWithRetries(m_catalog, remoteName, m_attempts);
    try {
        SynchronizationLegacy::TransferWithRetries(source, writer, int64_t(compressed.size()), m_attempts);
    } catch (...) {
        // On a failed transfer the writer is closed quietly so the transfer error is the one
        // raised.
        SynchronizationLegacy::CloseStreamQuietly(writer, m_attempts);
        throw;
    }
    // On success the close is retried and its failure propagates, so an upload only counts once
    // closed.
    SynchronizationLegacy::CloseStreamWithRetries(writer, m_attempts);
    RemoteLog(LogLevel::Debug) << "Uploaded slice " << Quoted(remoteName) << ".";
}

void RemoteBackupRegisterSliceManipulator::Finish() {
    switch (m_policy) {
        case 0:
            // Nothing may change; a read-only component that is unchanged is fine.
            if (HasNext()) ThrowReadOnly();
            return;
        case 1:
        case 2: {
            // Policies 1 and 2 log the reduction once, log failed removals and go on removing.
            bool first = true;
            while (HasNext()) {
                if (first) {
                    RemoteLog(LogLevel::Error) << "Table was reduced. Extra slice(s) encountered: "
                                               << Quoted(m_currentName);
                    first = false;
                }
                try {
                    RemoveCurrent();
                } catch (const std::exception& failure) {
                    RemoteLog(LogLevel::Warning) << "Failed to remove extra slice: " << Quoted(m_currentName)
                                                 << ". Error: " << failure.what();
                }
                Next();
            }
            break;
        }
        case 3:
            // Policy 3 removes every leftover slice and lets a removal failure propagate.
            while (HasNext()) {
                RemoveCurrent();
                Next();
            }
            break;
        default:
            throw BackupRegisterSynchronizationException("Unknown synchronization mode: " + std::to_string(m_policy));
    }
    // Slices of other bases are removed only after leftovers are handled.
    RemoveRudiments();
}

void RemoteBackupRegisterSliceManipulator::RemoveRudiments() {
    // A fresh cursor walks the whole listing, independent of the slice walk.
    SortedFileListCursor cursor(m_listing);
    const std::string component = m_componentName + "_";
    while (cursor.MoveNext()) {
        const std::string& name = cursor.Current().Name;
        if (name.compare(0, component.size(), component) != 0) continue;
        SliceHash hash;
        // Names that do not parse, or that parse with the current base, are kept.
        if (!ParseSliceHash(0, name.substr(component.size()), hash) || hash.base == m_base) continue;
        RemoteLog(LogLevel::Debug) << "Rudiment slice detected: " << Quoted(name) << ". Current base is " << m_base
                                   << ".";
        SynchronizationLegacy::CatalogRemoveFileWithRetries(m_catalog, name, m_attempts);
        RemoteLog(LogLevel::Debug) << "Rudiment removed.";
    }
}
