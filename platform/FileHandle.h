#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/SystemError.h"

namespace platform {

struct FileStatus {
    uint64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t links = 0;
    mode_t mode = 0;
    int64_t lastWriteTime = 0;
    bool isDirectory = false;
    bool isRegularFile = false;
};

// One open file descriptor; closed when the handle ends. Not copyable.
// Operations return the failure as a SystemError and never throw.
class FileHandle {
public:
    struct OpenOptions {
        bool read = false;
        bool write = false;
        bool create = false;         // create when missing (mode 0666 less umask)
        bool pathOnly = false;       // no data access: status and attributes only
        bool noFollow = false;       // a symbolic link is opened itself
        bool exclusiveLock = false;  // advisory lock that other lockers see
    };

    FileHandle() = default;
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    SystemError Open(const std::string& path, const OpenOptions& options);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }

    // Reads up to `size` bytes at the current position; `done` is 0 at the end.
    SystemError Read(void* buffer, size_t size, size_t& done);
    // Writes all bytes (repeating short writes).
    SystemError Write(const void* data, size_t size);
    SystemError Seek(uint64_t offset);
    SystemError CurrentPosition(uint64_t& position);
    SystemError Truncate(uint64_t size);
    SystemError Sync();
    // Starts writing the range's dirty pages to the disk and returns at once,
    // so that a later Sync has less to wait for; guarantees nothing itself.
    SystemError StartWriteBack(uint64_t offset, uint64_t length);
    SystemError Stat(FileStatus& status) const;

private:
    int m_fd = -1;
};

SystemError StatPath(const std::string& path, FileStatus& status);

// One read from a descriptor the caller owns (EINTR is retried).
SystemError ReadFromDescriptor(int descriptor, void* buffer, size_t size, size_t& done);

}  // namespace platform
