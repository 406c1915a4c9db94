#include "storage/backupregister/SliceValidator.h"

#include <algorithm>
#include <exception>
#include <string>

#include "base/PathJoin.h"
#include "core/logging/Crc.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/InflationLimit.h"
#include "storage/backupregister/SliceFormat.h"
#include "storage/backupregister/SliceGzip.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/LocalCatalogGuard.h"

namespace {

LogRecord ValidationLog(int32_t level) {
    LogRecord record = LogRecordStart(level);
    record << "[Slice validation helper] ";
    return record;
}

// One plain folder name: the account's folder must not lead out of the roots.
bool IsPlainFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Hands each compressed piece of a slice file to the decompressor.
class SliceFileFeed : public ITransferCallback {
public:
    explicit SliceFileFeed(SliceGunzipStream& gunzip) : m_gunzip(gunzip) {}
    uint64_t OnDataTransfered(const uint8_t* data, uint64_t size) override {
        m_gunzip.Feed(data, size_t(size));
        return size;
    }
    uint64_t OnNewDataRequested(uint8_t*, uint64_t) override { return 0; }

private:
    SliceGunzipStream& m_gunzip;
};

// Record and header sizes are 16-bit fields of the component headers.
constexpr uint64_t kMaxRecordBytes = 65535;
constexpr uint64_t kMaxTableHeaderBytes = 65535;
constexpr uint64_t kBlobHeaderBytes = 512;

// The most content a slice of this name can hold. A data slice holds at
// most base records, and the slicing base keeps base × record size largest
// for the largest record (a base of 4096 for every record of 512 bytes or
// more), so no slice holds more than that.
uint64_t MaxSliceContentBytes(const SliceHash& hash, BackupRegisterFileType type) {
    if (hash.IsHeader()) return type == BackupRegisterFileType::BlobFile ? kBlobHeaderBytes : kMaxTableHeaderBytes;
    const uint64_t anySlice = ComputeSliceBase(kMaxRecordBytes) * kMaxRecordBytes;
    if (!hash.IsWellFormed()) return anySlice;
    return std::min(anySlice, uint64_t(hash.RecordsCount()) * kMaxRecordBytes);
}

// Every record takes at least one byte, its deletion mark or its first
// blob byte: a name that claims more records than the content has bytes lies.
void CheckRecordsFit(const std::string& name, const SliceHash& hash, uint64_t contentSize) {
    if (hash.IsHeader() || !hash.IsWellFormed() || contentSize >= hash.RecordsCount()) return;
    throw Exception("Slice " + name + " names " + std::to_string(hash.RecordsCount()) + " records but holds " +
                        std::to_string(contentSize) + " bytes",
                    101);
}

// One pass over the slice's inflated content, piece by piece, within the
// size its name allows and the inflation limit.
void InflateSliceFile(ICatalog& catalog, const FileInfo& entry, uint64_t maxBytes,
                      const SliceGunzipStream::Sink& sink) {
    SliceGunzipStream gunzip(entry.Name, sink, maxBytes, InflationLimit());
    DataStreamPtr reader = catalog.CreateFileReader(SharedPath(entry.Name));
    SliceFileFeed feed(gunzip);
    reader->Transfer(feed, OptionalByteCount());
    reader->Close();
    gunzip.Finish();
}

// The CRC of records whose first byte (the deletion mark) counts as a blank.
class RecordsCrc {
public:
    explicit RecordsCrc(uint64_t recordLength) : m_recordLength(recordLength) {}
    void Process(const uint8_t* data, size_t size) {
        if (m_recordLength == 0) {
            m_crc.process_bytes(data, size);
            return;
        }
        static const uint8_t blank = 0x20;
        while (size > 0) {
            if (m_inRecord == 0) {
                m_crc.process_bytes(&blank, 1);
                ++data;
                --size;
                m_inRecord = 1 % m_recordLength;
                continue;
            }
            const size_t piece = size_t(std::min<uint64_t>(size, m_recordLength - m_inRecord));
            m_crc.process_bytes(data, piece);
            data += piece;
            size -= piece;
            m_inRecord = (m_inRecord + piece) % m_recordLength;
        }
    }
    uint32_t Checksum() const { return m_crc.checksum(); }

private:
    uint64_t m_recordLength;
    uint64_t m_inRecord = 0;
    Crc32 m_crc;
};

// Streamed: a slice is never held whole, and inflates no further than its
// name allows. Record slices are inflated twice, since their record length
// follows from the inflated size.
uint32_t ComputeSliceFileCrc(ICatalog& catalog, const FileInfo& entry) {
    SliceHash hash;
    ParseRemoteSliceName(entry.Name, hash);
    const BackupRegisterFileType type = GetRemoteSliceFileType(entry.Name);
    const uint64_t maxBytes = MaxSliceContentBytes(hash, type);
    uint64_t contentSize = 0;
    if (type == BackupRegisterFileType::BlobFile || hash.IsHeader()) {
        Crc32 crc;
        InflateSliceFile(catalog, entry, maxBytes, [&](const uint8_t* data, size_t size) {
            crc.process_bytes(data, size);
            contentSize += size;
        });
        CheckRecordsFit(entry.Name, hash, contentSize);
        return crc.checksum();
    }
    InflateSliceFile(catalog, entry, maxBytes, [&](const uint8_t*, size_t size) { contentSize += size; });
    // No records to divide the content by: such a slice cannot be right.
    if (!hash.IsWellFormed()) {
        throw Exception("Slice " + entry.Name + " names no records", 101);
    }
    CheckRecordsFit(entry.Name, hash, contentSize);
    RecordsCrc crc(contentSize / hash.RecordsCount());
    InflateSliceFile(catalog, entry, maxBytes, [&](const uint8_t* data, size_t size) { crc.Process(data, size); });
    return crc.Checksum();
}

void MoveSliceToPocket(const std::string& storageFolder, const std::string& pocketFolder, const std::string& name,
                       bool keepInPlace) {
    if (keepInPlace) return;
    const std::string source = JoinPath(storageFolder, name);
    const std::string target = JoinPath(pocketFolder, name);
    try {
        FileSystemHelper::CreateDirectories(pocketFolder);
        FileSystemHelper::RenameReplacing(source, target);
        return;
    } catch (const std::exception& failure) {
        ValidationLog(LogLevel::Warning) << "Failed to force rename slice: " << failure.what();
    }
    try {
        FileSystemHelper::CopyFile(source, target, false);
        FileSystemHelper::Remove(source);
    } catch (const std::exception& failure) {
        ValidationLog(LogLevel::Warning) << "Move slice to pocket error: " << failure.what();
    }
}

}  // namespace

bool SliceValidator::IsValidatedSliceName(const std::string& name) {
    if (name.find_first_of("/\\") != std::string::npos) return false;
    // Exactly six parts, no leading "_".
    size_t bars = 0;
    for (char c : name) bars += c == '_';
    if (bars != 5 || name.front() == '_') return false;
    std::vector<std::string> parts;
    if (!SplitSliceName(name, parts) || parts.size() != 6) return false;
    if (parts[4] != ValidMark || !IsComponentFileName(parts[0])) return false;
    SliceHash hash;
    return ParseRemoteSliceName(name, hash);
}

void SliceValidator::ValidateFolder(ICatalog& catalog, const std::string& storageFolder,
                                    const std::string& pocketFolder, bool keepInPlace, int64_t& invalidCount,
                                    const std::function<bool(const std::string& name)>& isPlainFile) {
    for (const FileInfo& entry : catalog.List(SharedPath())) {
        if (entry.IsDirectory || !IsValidatedSliceName(entry.Name)) continue;
        if (isPlainFile && !isPlainFile(entry.Name)) {
            ValidationLog(LogLevel::Warning) << "Slice " << entry.Name
                                             << " skipped: not a regular file inside the storage folder";
            continue;
        }
        ValidationLog(LogLevel::Log) << "Analyzing slice " << entry.Name << "... ";
        try {
            SliceHash stored;
            ParseRemoteSliceName(entry.Name, stored);
            const uint32_t computed = ComputeSliceFileCrc(catalog, entry);
            if (computed == stored.crc) continue;
            ++invalidCount;
            ValidationLog(LogLevel::Warning) << "Crc does not match for " << entry.Name << " Stored:" << stored.crc
                                             << " Calculated:" << computed;
        } catch (const std::exception& failure) {
            ++invalidCount;
            ValidationLog(LogLevel::Warning) << "Slice analyze error: " << failure.what();
        }
        MoveSliceToPocket(storageFolder, pocketFolder, entry.Name, keepInPlace);
    }
}

void SliceValidator::ValidateAccountSlices(const Roots& roots, const std::string& accountFolder, bool keepInPlace,
                                           int64_t& invalidCount) {
    invalidCount = 0;
    try {
        if (!IsPlainFolderName(accountFolder)) {
            throw Exception("Account folder name is not a plain folder name: \"" + accountFolder + "\"", 105);
        }
        const std::string storageFolder =
            JoinPath(JoinPath(JoinPath(roots.storageRoot, accountFolder), "storage"), "reg");
        const std::string pocketFolder =
            JoinPath(JoinPath(JoinPath(roots.pocketRoot, accountFolder), "storage"), "reg");
        if (!LocalCatalogGuard::ResolvesInside(storageFolder, roots.storageRoot)) {
            throw Exception("The folder \"" + storageFolder + "\" leads out of the storage folder", 105);
        }
        CrashProofLocalFileSystem catalog{SharedPath(storageFolder)};
        ValidateFolder(catalog, storageFolder, pocketFolder, keepInPlace, invalidCount, [&](const std::string& name) {
            return LocalCatalogGuard::IsRegularFileInside(JoinPath(storageFolder, name), roots.storageRoot);
        });
    } catch (const std::exception& failure) {
        invalidCount = -1;
        ValidationLog(LogLevel::Warning) << "Exception caught: " << failure.what();
    }
}
