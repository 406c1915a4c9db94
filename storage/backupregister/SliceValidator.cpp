#include "storage/backupregister/SliceValidator.h"

#include <exception>

#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "storage/backupregister/SliceFormat.h"
#include "storage/backupregister/SliceGzip.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "storage/catalog/MemoryStreamFactories.h"

namespace {

LogRecord ValidationLog(int32_t level) {
    LogRecord record = LogRecordStart(level);
    record << "[Slice validation helper] ";
    return record;
}

std::string JoinValidationPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// One plain folder name: the account's folder must not lead out of the roots.
bool IsPlainFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

uint32_t ComputeSliceFileCrc(ICatalog& catalog, const FileInfo& entry) {
    DataStreamPtr reader = catalog.CreateFileReader(SharedPath(entry.Name));
    auto compressed = DownloadStreamToMemory(reader, int64_t(entry.Size), entry.Name, DefaultAttemptsLimit);
    reader->Close();
    const ByteVector content = GunzipSliceBytes(*compressed, entry.Name);
    SliceHash hash;
    ParseRemoteSliceName(entry.Name, hash);
    const BackupRegisterFileType type = GetRemoteSliceFileType(entry.Name);
    if (type == BackupRegisterFileType::BlobFile || hash.IsHeader()) {
        return ComputeSliceCrc(content.data(), content.size());
    }
    // No records to divide the content by: such a slice cannot be right.
    if (!hash.IsWellFormed()) {
        throw Exception("Slice " + entry.Name + " names no records", 101);
    }
    const size_t recordLength = content.size() / hash.RecordsCount();
    return ComputeRecordsCrc(content.data(), content.size(), recordLength, true);
}

void MoveSliceToPocket(const std::string& storageFolder, const std::string& pocketFolder, const std::string& name,
                       bool keepInPlace) {
    if (keepInPlace) return;
    const std::string source = JoinValidationPath(storageFolder, name);
    const std::string target = JoinValidationPath(pocketFolder, name);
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
                                    const std::string& pocketFolder, bool keepInPlace, int64_t& invalidCount) {
    for (const FileInfo& entry : catalog.List(SharedPath())) {
        if (entry.IsDirectory || !IsValidatedSliceName(entry.Name)) continue;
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
            JoinValidationPath(JoinValidationPath(JoinValidationPath(roots.storageRoot, accountFolder), "storage"), "reg");
        const std::string pocketFolder =
            JoinValidationPath(JoinValidationPath(JoinValidationPath(roots.pocketRoot, accountFolder), "storage"), "reg");
        CrashProofLocalFileSystem catalog{SharedPath(storageFolder)};
        ValidateFolder(catalog, storageFolder, pocketFolder, keepInPlace, invalidCount);
    } catch (const std::exception& failure) {
        invalidCount = -1;
        ValidationLog(LogLevel::Warning) << "Exception caught: " << failure.what();
    }
}
