/*
 * Helpers shared by the change log tests. They provide a local catalog that records each folder it
 * lists, an in-memory head keeper, builders for chunk infos and ranges, chunk files written into
 * group folders, and a sorted listing of what lies below a folder.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "storage/backupregister/changelog/IChangeLog.h"
#include "storage/backupregister/changelog/RemoteLogNames.h"
#include "storage/catalog/CrashProofLocalFileSystem.h"
#include "tests/core/util/FileTestSupport.h"

namespace changelogtest {

// A local catalog that remembers every folder it listed.
class RecordingCatalog : public CrashProofLocalFileSystem {
public:
    explicit RecordingCatalog(const std::string& root) : CrashProofLocalFileSystem(SharedPath(root), 0, 1) {}
    std::vector<FileInfo> List(const SharedPath& folder) override {
        // Records the folder before delegating, so tests can check both which folders were listed
        // and in what order.
        listed.push_back(folder.String());
        return CrashProofLocalFileSystem::List(folder);
    }
    std::vector<std::string> listed;
};

// In-memory head keeper. It starts at {1, 1}, the same head the file keeper reports when its file
// is missing, and counts calls to SetHead in stores.
class MemoryHeadKeeper : public DbChangeLog::IChangeLogHeadKeeper {
public:
    DbChangeLog::ChangeLogHead GetHead() override { return head; }
    void SetHead(const DbChangeLog::ChangeLogHead& value) override {
        head = value;
        ++stores;
    }
    DbChangeLog::ChangeLogHead head{1, 1};
    int stores = 0;
};

inline DbChangeLog::ChunkInfo Chunk(DbChangeLog::ChangeId first, DbChangeLog::ChangeId last, int32_t compression = 0,
                                    uint32_t discriminator = 0) {
    DbChangeLog::ChunkInfo chunk;
    // last is inclusive. The range holds an exclusive end, so Chunk(10, 19) prints as "[10, 20)".
    chunk.ChangeIdRange = DbChangeLog::ChangeIdRange(first, last, DbChangeLog::BoundKind::Inclusive);
    chunk.CompressionType = compression;
    chunk.Discriminator = discriminator;
    return chunk;
}

inline DbChangeLog::ChangeIdRange Open(DbChangeLog::ChangeId lower) {
    // Infinity as the upper bound means no upper bound, so Open(10) prints as "[10, +inf)".
    return DbChangeLog::ChangeIdRange(lower, DbChangeLog::RowIdType::Infinity, DbChangeLog::BoundKind::Exclusive);
}

inline DbChangeLog::ChangeIdRange Closed(DbChangeLog::ChangeId first, DbChangeLog::ChangeId last) {
    return DbChangeLog::ChangeIdRange(first, last, DbChangeLog::BoundKind::Inclusive);
}

// Bytes that tell chunks apart.
inline std::string ChunkBytes(const DbChangeLog::ChunkInfo& chunk) {
    // The text includes range, compression and discriminator, so two chunks differing only in
    // compression still get different bytes. The 100 padding characters make the content longer
    // than the header.
    return "chunk " + DbChangeLog::ToText(chunk) + std::string(100, 'x');
}

// Writes a chunk file under root/logFolder into the group folder that
// starts at groupStart.
inline void PutChunk(const std::string& root, const std::string& logFolder, DbChangeLog::ChangeId groupStart,
                     const DbChangeLog::ChunkInfo& chunk) {
    // The group folder comes from ChangeGroupPath, so a groupStart of 10 writes into
    // root/logFolder/00000000/0000000a.
    const std::string folder = root + "/" + logFolder + "/" + DbChangeLog::ChangeGroupPath(groupStart).String();
    std::filesystem::create_directories(folder);
    WriteTestFile(folder + "/" + DbChangeLog::ChunkFileName(chunk), ChunkBytes(chunk));
}

// Every file below a folder, relative, sorted.
inline std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    // A missing folder gives an empty list, because recursive_directory_iterator throws on a path
    // that does not exist.
    if (!std::filesystem::exists(folder)) {
        return files;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Directories get a trailing "/", so an empty group folder shows up and can be told apart
        // from a file.
        files.push_back(std::filesystem::relative(entry.path(), folder).string() + (entry.is_directory() ? "/" : ""));
    }
    // Directory iteration order is unspecified, so the list is sorted to make comparisons stable.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace changelogtest
