#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ScatteredRead.h"

// The engine reaches files only through these two interfaces, so tests can
// put a file system in between that fails on demand. Failures throw
// xbase::EngineError with the code of the operation (create -20, open -30,
// length -40, read -90, write -120, sync -1240). Not thread-safe: each
// object is used by one table at a time.
namespace xbase {

class IFile {
public:
    virtual ~IFile() = default;
    // Reads up to n bytes at offset; fewer only at the end of the file.
    virtual size_t Read(uint64_t offset, void* buffer, size_t n) = 0;
    // Runs every read of a batch, setting each one's result to the bytes
    // read (fewer only at the end of the file); a failure throws. This one
    // reads piece by piece.
    virtual void ReadBatch(platform::ScatteredRead* reads, size_t count);
    virtual void Write(uint64_t offset, const void* data, size_t n) = 0;
    // Runs every write of a batch whole; a failure throws, and writes of
    // the batch may then have been made or not. This one makes one Write
    // of each write's pieces.
    virtual void WriteBatch(platform::GatheredWrite* writes, size_t count);
    virtual uint64_t Size() = 0;
    virtual void Truncate(uint64_t size) = 0;
    // Data (and the length) reach the disk.
    virtual void Sync() = 0;
    // A lock held by this open file against every other open of the file,
    // in this process too. False when another holder conflicts.
    virtual bool TryLock(bool exclusive) = 0;
    // Modification time in nanoseconds.
    virtual int64_t ModificationTime() = 0;
    virtual const std::string& Path() const = 0;
    // After the file was renamed: the path used in messages from now on.
    virtual void SetPath(const std::string& path) = 0;
};

class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // nullptr when the file does not exist.
    virtual std::unique_ptr<IFile> Open(const std::string& path, bool writable) = 0;
    // Creates or empties the file.
    virtual std::unique_ptr<IFile> Create(const std::string& path) = 0;
    // A scratch file of the owner's alone in the folder that leaves no name
    // behind. This one creates a named file and removes its name at once.
    virtual std::unique_ptr<IFile> CreateUnnamed(const std::string& folder);
    virtual bool Exists(const std::string& path) = 0;
    virtual void Rename(const std::string& from, const std::string& to) = 0;
    virtual void Remove(const std::string& path) = 0;
    // Makes a rename or creation in the folder of path durable.
    virtual void SyncFolderOf(const std::string& path) = 0;
};

// The real file system (POSIX calls).
IFileSystem& DefaultFileSystem();

// Reads exactly n bytes; a short read throws the given code (damaged file).
void ReadExactly(IFile& file, uint64_t offset, void* buffer, size_t n, int32_t shortReadCode);

}  // namespace xbase
