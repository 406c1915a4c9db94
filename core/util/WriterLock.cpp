#include "core/util/WriterLock.h"

#include <chrono>

#include "base/Exception.h"

WriterLock::WriterLock(const std::string& lockPath, const std::string& what) {
    const platform::SystemError error = m_lock.Acquire(lockPath, std::chrono::milliseconds(0));
    if (!error.Failed()) return;
    if (error.code == platform::Win32Error::LockViolation) {
        throw Exception(what + " is in use by another run (lock file \"" + lockPath + "\")", 101);
    }
    throw Exception("Cannot lock \"" + lockPath + "\": " + platform::ErrnoText(error.errnoValue), 101);
}
