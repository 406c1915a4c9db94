#include "platform/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include "platform/SignalRemovals.h"

namespace platform {

namespace {

// A waiter that keeps finding its file removed gives up after this many
// rounds rather than follow the path for ever.
constexpr int kMaxLockRounds = 100;

// Only the file this lock holds: one that another run made after it was
// removed by hand stays.
void RemoveIfHeld(int fd, const char* path) {
    if (PathNamesOpenFile(fd, path) == 1) ::unlink(path);
}

}  // namespace

FileLock::~FileLock() { Release(); }

SystemError FileLock::Acquire(const std::string& path, std::chrono::milliseconds timeout) {
    Release();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (int round = 0; round < kMaxLockRounds; ++round) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0) return SystemErrorFromErrno(errno);
        // Registered before the lock is taken, so that no moment between
        // taking it and registering it leaves the file to a signal; the
        // removal on a signal takes only a file it can lock itself.
        const int slot = RegisterSignalRemoval(fd, path, SignalRemovalKind::LockFile);
        const auto giveUp = [&] {
            UnregisterSignalRemoval(slot, fd);
            ::close(fd);
        };
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
            const int error = errno;
            if (error == EINTR) continue;
            if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                giveUp();
                return error == EWOULDBLOCK ? SystemError{Win32Error::LockViolation, error}
                                            : SystemErrorFromErrno(error);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The holder before may have removed the file while this run waited
        // on it: a lock on a removed file shuts out nobody, so the path is
        // locked anew.
        const int named = PathNamesOpenFile(fd, path.c_str());
        if (named == 1) {
            m_fd = fd;
            m_path = path;
            m_slot = slot;
            return SystemError{};
        }
        giveUp();
        if (named < 0) return SystemErrorFromErrno(-named);
    }
    return SystemError{Win32Error::LockViolation, EWOULDBLOCK};
}

void FileLock::Release() {
    if (m_fd < 0) return;
    UnregisterSignalRemoval(m_slot, m_fd);
    m_slot = -1;
    // Removed while still locked: a run waiting on this file finds, once it
    // gets the lock, that the path no longer names it.
    RemoveIfHeld(m_fd, m_path.c_str());
    ::close(m_fd);  // closing the only descriptor drops the lock
    m_fd = -1;
    m_path.clear();
}

}  // namespace platform
