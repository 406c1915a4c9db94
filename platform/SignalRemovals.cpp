#include "platform/SignalRemovals.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace platform {

namespace {

// The entries, readable from a signal handler: a slot's descriptor is
// kFree, kBusy while its owner fills or empties it, kLooked while a
// removal on a signal works on it, or the registered descriptor.
constexpr int kFree = -1;
constexpr int kBusy = -2;
constexpr int kLooked = -3;
constexpr int kSlots = 32;

struct RemovalSlot {
    std::atomic<int> fd{kFree};
    SignalRemovalKind kind = SignalRemovalKind::LockFile;
    char path[PATH_MAX] = {};
};

RemovalSlot g_slots[kSlots];

// Private folders are shallow; a deeper tree is not walked further.
constexpr int kMaxDepth = 32;
// Other threads may still add entries while a folder is emptied: it is
// listed again until a listing finds it empty, this many times at most.
constexpr int kMaxPasses = 16;

struct EntryHook {
    void (*call)(void* context) = nullptr;
    void* context = nullptr;
};

int RemoveContentsAt(int folderFd, int depth, EntryHook hook = {});

// The folder `name` of the open folder, with everything in it.
int RemoveTreeAt(int parentFd, const char* name, int depth) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    const int emptied = RemoveContentsAt(fd, depth);
    ::close(fd);
    if (emptied != 0) return emptied;
    if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
    return 0;
}

// One entry of an open folder: a file or link goes, a folder is emptied
// first. 0, or the error number when it stays.
int RemoveEntryAt(int folderFd, const char* name, unsigned char type, int depth) {
    if (type != DT_DIR) {
        if (::unlinkat(folderFd, name, 0) == 0 || errno == ENOENT) return 0;
        if (errno != EISDIR) return errno;
    }
    return depth < kMaxDepth ? RemoveTreeAt(folderFd, name, depth + 1) : ELOOP;
}

int RemoveContentsAt(int folderFd, int depth, EntryHook hook) {
    int left = 0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        if (::lseek(folderFd, 0, SEEK_SET) < 0) return errno;
        bool any = false;
        left = 0;
        alignas(struct dirent64) char buffer[4096];
        for (;;) {
            const ssize_t size = ::getdents64(folderFd, buffer, sizeof buffer);
            if (size < 0 && errno == EINTR) continue;
            // The folder itself is gone (a removal on a signal took it while
            // its owner removed it): nothing is left in it.
            if (size < 0 && errno == ENOENT) return 0;
            if (size < 0) return errno;
            if (size == 0) break;
            for (ssize_t at = 0; at < size;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                any = true;
                const int error = RemoveEntryAt(folderFd, name, entry->d_type, depth);
                if (error != 0) left = error;
                if (error == 0 && hook.call != nullptr) hook.call(hook.context);
            }
        }
        if (!any) return 0;
        if (left != 0) return left;
    }
    return left != 0 ? left : ENOTEMPTY;
}

// Only what the entry holds: a file or folder that took the name since
// (another run's, or one made by hand) stays. Async-signal-safe.
void RemoveIfNamed(int fd, const char* path, SignalRemovalKind kind) {
    if (PathNamesOpenFile(fd, path) != 1) return;
    if (kind == SignalRemovalKind::LockFile) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path);
    } else {
        // The process's other threads run on while the handler works: one
        // may create a file between the last empty listing and the rmdir.
        for (int attempt = 0; attempt < kMaxPasses; ++attempt) {
            if (RemoveFolderContents(fd) != 0) return;
            if (::rmdir(path) == 0 || errno != ENOTEMPTY) return;
        }
    }
}

void RemoveOnTermination(int signal) {
    const int savedError = errno;
    RemoveRegisteredOnSignal();
    // The disposition went back to the default on entry (SA_RESETHAND):
    // the signal raised again ends the process once this handler returns.
    ::raise(signal);
    errno = savedError;
}

}  // namespace

int PathNamesOpenFile(int fd, const char* path) {
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0) return -errno;
    if (::lstat(path, &named) != 0) return errno == ENOENT ? 0 : -errno;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino ? 1 : 0;
}

int RemoveFolderContents(int folderFd, void (*afterEntry)(void* context), void* context) {
    return RemoveContentsAt(folderFd, 0, EntryHook{afterEntry, context});
}

int RegisterSignalRemoval(int fd, const std::string& path, SignalRemovalKind kind) {
    if (fd < 0 || path.size() >= PATH_MAX) return -1;
    for (int index = 0; index < kSlots; ++index) {
        int expected = kFree;
        if (!g_slots[index].fd.compare_exchange_strong(expected, kBusy)) continue;
        g_slots[index].kind = kind;
        std::memcpy(g_slots[index].path, path.c_str(), path.size() + 1);
        g_slots[index].fd.store(fd);
        return index;
    }
    return -1;
}

void UnregisterSignalRemoval(int slot, int fd) {
    if (slot < 0) return;
    // A removal on a signal may be working on the slot on another thread;
    // it hands the slot back when it is done.
    for (int spins = 0; spins < 1000000; ++spins) {
        int expected = fd;
        if (g_slots[slot].fd.compare_exchange_weak(expected, kFree)) return;
        ::sched_yield();
    }
}

void RemoveRegisteredOnSignal() {
    for (RemovalSlot& slot : g_slots) {
        int fd = slot.fd.load();
        if (fd < 0 || !slot.fd.compare_exchange_strong(fd, kLooked)) continue;
        RemoveIfNamed(fd, slot.path, slot.kind);
        slot.fd.store(fd);
    }
}

int RemoveRegisteredOnTermination() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = RemoveOnTermination;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 ? 0 : errno;
}

}  // namespace platform
