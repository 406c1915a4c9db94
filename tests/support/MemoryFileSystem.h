#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codebase/engine/IFileSystem.h"

namespace xbase {

// Files held in memory: for tests, and
// for fuzzing the readers on bytes that never touch the disk. Locks follow
// the rules of the real file system (any number of shared holders or one
// exclusive holder per file).
class MemoryFileSystem : public IFileSystem {
public:
    struct Content {
        std::vector<uint8_t> bytes;
        int sharedLocks = 0;
        bool exclusiveLock = false;
        int64_t modificationTime = 0;
    };

    // Files may not grow beyond maxFileSize (writes and length changes fail
    // as on a full disk).
    explicit MemoryFileSystem(uint64_t maxFileSize = uint64_t{1} << 32) : m_maxFileSize(maxFileSize) {}

    std::unique_ptr<IFile> Open(const std::string& path, bool writable) override;
    std::unique_ptr<IFile> Create(const std::string& path) override;
    bool Exists(const std::string& path) override;
    void Rename(const std::string& from, const std::string& to) override;
    void Remove(const std::string& path) override;
    void SyncFolderOf(const std::string&) override {}

    // Puts a file's bytes in place of what was there.
    void Put(const std::string& path, std::vector<uint8_t> bytes);
    // The bytes of a file; empty when there is none.
    std::vector<uint8_t> Get(const std::string& path) const;

private:
    std::map<std::string, std::shared_ptr<Content>> m_files;
    uint64_t m_maxFileSize;
    int64_t m_clock = 0;
};

// One file in memory on its own, not in any file system.
std::unique_ptr<IFile> MakeMemoryFile(const std::string& path);

}  // namespace xbase
