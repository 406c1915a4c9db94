#pragma once

#include <string>

#include "platform/FileLock.h"

// One writer at a time per target: an exclusive lock on a lock file beside
// the target, taken without waiting. The lock file goes when the run ends
// (also on INT or TERM); one left by a killed run holds no lock, so nothing
// stale blocks the next run.
class WriterLock {
public:
    // Throws Exception 101: "<what> is in use by another run (lock file
    // "<lockPath>")" when another process holds the lock, or a text naming
    // the lock file when it cannot be created.
    WriterLock(const std::string& lockPath, const std::string& what);
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

private:
    platform::FileLock m_lock;
};
