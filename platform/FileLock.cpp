#include "platform/FileLock.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace platform {

namespace {

// The locks this process holds, readable from a signal handler: a slot's
// descriptor is kFree, kBusy while its owner fills or empties it, kLooked
// while a removal on a signal looks at it, or the held descriptor.
constexpr int kFree = -1;
constexpr int kBusy = -2;
constexpr int kLooked = -3;
constexpr int kHeldSlots = 32;

struct HeldSlot {
    std::atomic<int> fd{kFree};
    char path[PATH_MAX] = {};
};

HeldSlot g_held[kHeldSlots];

// A waiter that keeps finding its file removed gives up after this many
// rounds rather than follow the path for ever.
constexpr int kMaxLockRounds = 100;

// 1 when the path names the open file, 0 when it names another one or
// nothing, or minus the error number. Async-signal-safe.
int PathNamesFile(int fd, const char* path) {
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0) return -errno;
    if (::lstat(path, &named) != 0) return errno == ENOENT ? 0 : -errno;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino ? 1 : 0;
}

// Only the file this lock holds: one that another run made after it was
// removed by hand stays. Async-signal-safe.
void RemoveIfHeld(int fd, const char* path) {
    if (PathNamesFile(fd, path) == 1) ::unlink(path);
}

// The slot now holding the lock, or -1 when every slot is taken or the
// path is too long (the file is then removed only when the lock ends).
int RegisterHeld(int fd, const std::string& path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int index = 0; index < kHeldSlots; ++index) {
        int expected = kFree;
        if (!g_held[index].fd.compare_exchange_strong(expected, kBusy)) continue;
        std::memcpy(g_held[index].path, path.c_str(), path.size() + 1);
        g_held[index].fd.store(fd);
        return index;
    }
    return -1;
}

void UnregisterHeld(int slot, int fd) {
    if (slot < 0) return;
    // A removal on a signal may be looking at the slot on another thread;
    // it hands the slot back after a few system calls.
    for (int spins = 0; spins < 1000000; ++spins) {
        int expected = fd;
        if (g_held[slot].fd.compare_exchange_weak(expected, kFree)) return;
        ::sched_yield();
    }
}

void RemoveOnTermination(int signal) {
    const int savedError = errno;
    RemoveHeldLockFiles();
    // The disposition went back to the default on entry (SA_RESETHAND):
    // the signal raised again ends the process once this handler returns.
    ::raise(signal);
    errno = savedError;
}

}  // namespace

FileLock::~FileLock() { Release(); }

SystemError FileLock::Acquire(const std::string& path, std::chrono::milliseconds timeout) {
    Release();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (int round = 0; round < kMaxLockRounds; ++round) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0) return SystemErrorFromErrno(errno);
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
            const int error = errno;
            if (error == EINTR) continue;
            if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                return error == EWOULDBLOCK ? SystemError{Win32Error::LockViolation, error}
                                            : SystemErrorFromErrno(error);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The holder before may have removed the file while this run waited
        // on it: a lock on a removed file shuts out nobody, so the path is
        // locked anew.
        const int named = PathNamesFile(fd, path.c_str());
        if (named == 1) {
            m_fd = fd;
            m_path = path;
            m_slot = RegisterHeld(fd, path);
            return SystemError{};
        }
        ::close(fd);
        if (named < 0) return SystemErrorFromErrno(-named);
    }
    return SystemError{Win32Error::LockViolation, EWOULDBLOCK};
}

void FileLock::Release() {
    if (m_fd < 0) return;
    UnregisterHeld(m_slot, m_fd);
    m_slot = -1;
    // Removed while still locked: a run waiting on this file finds, once it
    // gets the lock, that the path no longer names it.
    RemoveIfHeld(m_fd, m_path.c_str());
    ::close(m_fd);  // closing the only descriptor drops the lock
    m_fd = -1;
    m_path.clear();
}

void RemoveHeldLockFiles() {
    for (HeldSlot& slot : g_held) {
        int fd = slot.fd.load();
        if (fd < 0 || !slot.fd.compare_exchange_strong(fd, kLooked)) continue;
        RemoveIfHeld(fd, slot.path);
        slot.fd.store(fd);
    }
}

int RemoveLockFilesOnTermination() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = RemoveOnTermination;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 ? 0 : errno;
}

}  // namespace platform
