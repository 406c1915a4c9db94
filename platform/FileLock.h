#pragma once

#include <chrono>
#include <string>

#include "platform/SystemError.h"

namespace platform {

// An exclusive advisory lock (flock) on a lock file, held until the object
// ends. Other processes that lock the same file wait for it; the file
// itself stays behind empty, so its inode (and the lock) is shared.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the lock file (mode 0600) when missing and waits up to
    // `timeout` for the lock; LockViolation when the time ran out.
    SystemError Acquire(const std::string& path, std::chrono::milliseconds timeout);
    void Release();

private:
    int m_fd = -1;
};

}  // namespace platform
