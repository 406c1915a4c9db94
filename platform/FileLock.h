#pragma once

#include <chrono>
#include <string>

#include "platform/SystemError.h"

namespace platform {

// An exclusive advisory lock (flock) on a lock file, held until the object
// ends. Other processes that lock the same file wait for it. The holder
// removes the file when it lets go, while still holding the lock, so no
// lock file stays behind; a waiter that then gets the lock on the removed
// file sees that the path no longer names it and locks the path anew. A
// held lock file is also removed when INT or TERM ends the process
// (SignalRemovals.h).
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Creates the lock file (mode 0600) when missing and waits up to
    // `timeout` for the lock; LockViolation when the time ran out.
    SystemError Acquire(const std::string& path, std::chrono::milliseconds timeout);
    // Removes the lock file and drops the lock.
    void Release();

private:
    int m_fd = -1;
    std::string m_path;
    int m_slot = -1;
};

}  // namespace platform
