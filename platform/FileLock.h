#pragma once

#include <chrono>
#include <string>

#include "platform/SystemError.h"

namespace platform {

// An exclusive advisory lock (flock) on a lock file, held until the object
// ends. Other processes that lock the same file wait for it. The holder
// removes the file when it lets go, while still holding the lock, so no
// lock file stays behind; a waiter that then gets the lock on the removed
// file sees that the path no longer names it and locks the path anew.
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

// Removes the lock files this process holds, keeping the locks until the
// process ends: for a process that is about to end on a signal.
// Async-signal-safe.
void RemoveHeldLockFiles();

// Makes the TERM signal remove the held lock files before it ends the
// process as it would have without this (killed by TERM).
int RemoveLockFilesOnTermination();

}  // namespace platform
