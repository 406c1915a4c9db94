#include "platform/PrivateFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/SignalRemovals.h"

namespace platform {

namespace {

// A default ACL of the owner alone (the kernel's extended-attribute form):
// what is made in the folder gets no group or other bits, umask or not.
void RestrictWhatIsMadeInside(int folderFd) {
    struct Entry {
        uint16_t tag;
        uint16_t permissions;
        uint32_t id;
    };
    struct Acl {
        uint32_t version;
        Entry entries[3];
    };
    constexpr uint16_t kUserObject = 0x01;
    constexpr uint16_t kGroupObject = 0x04;
    constexpr uint16_t kOther = 0x20;
    constexpr uint32_t kNoId = 0xFFFFFFFFu;
    const Acl acl = {2, {{kUserObject, 7, kNoId}, {kGroupObject, 0, kNoId}, {kOther, 0, kNoId}}};
    // A file system without ACLs keeps the folder's 0700 as the only fence.
    ::fsetxattr(folderFd, "system.posix_acl_default", &acl, sizeof acl, 0);
}

// The process a folder's name says made it; 0 for another name.
long FolderOwnerProcess(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    const size_t dash = name.find('-', prefix.size());
    if (dash == std::string::npos || dash == prefix.size() || dash - prefix.size() > 9) return 0;
    long pid = 0;
    for (size_t i = prefix.size(); i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

std::mutex& RemovalHookMutex() {
    static std::mutex mutex;
    return mutex;
}

FolderRemovalHook& RemovalHook() {
    static FolderRemovalHook hook;
    return hook;
}

void CallFolderRemovalHook(void* path) {
    FolderRemovalHook hook;
    {
        const std::lock_guard<std::mutex> lock(RemovalHookMutex());
        hook = RemovalHook();
    }
    if (hook) hook(*static_cast<const std::string*>(path));
}

bool ProcessIsGone(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// Empties and removes the open folder `name` of the parent.
int RemoveOpenFolder(int parentFd, const std::string& name, int folderFd) {
    const int emptied = RemoveFolderContents(folderFd);
    if (emptied != 0) return emptied;
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) return errno;
    return 0;
}

}  // namespace

PrivateFolder::PrivateFolder(int fd, std::string path)
    : m_fd(fd), m_path(std::move(path)), m_slot(RegisterSignalRemoval(m_fd, m_path, SignalRemovalKind::Folder)) {}

std::unique_ptr<PrivateFolder> PrivateFolder::Create(const std::string& parent, const std::string& prefix,
                                                     int& error) {
    std::string pattern = parent;
    if (!pattern.empty() && pattern.back() != '/') pattern += '/';
    pattern += prefix + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = errno;
        return nullptr;
    }
    const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        ::rmdir(pattern.c_str());
        return nullptr;
    }
    RestrictWhatIsMadeInside(fd);
    error = 0;
    return std::unique_ptr<PrivateFolder>(new PrivateFolder(fd, pattern));
}

PrivateFolder::~PrivateFolder() {
    Remove();
    ::close(m_fd);
}

int PrivateFolder::Remove() {
    // The folder stays registered until it is gone: INT or TERM arriving
    // while it is being emptied takes whatever is left of it, on this
    // thread or on another one at the same time.
    int result = 0;
    // A folder that took the name since is not this one's to remove.
    if (PathNamesOpenFile(m_fd, m_path.c_str()) == 1) result = RemoveOwnFolder();
    UnregisterSignalRemoval(m_slot, m_fd);
    m_slot = -1;
    return result;
}

int PrivateFolder::RemoveOwnFolder() {
    // A listing of its own: a removal on a signal lists the folder through
    // the registered descriptor, and two listings sharing one read position
    // would each miss what the other read.
    const int listing = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return errno;
    const int emptied = RemoveFolderContents(listing, CallFolderRemovalHook, &m_path);
    ::close(listing);
    if (emptied != 0) return emptied;
    if (::rmdir(m_path.c_str()) != 0 && errno != ENOENT) return errno;
    return 0;
}

void SetFolderRemovalHook(FolderRemovalHook hook) {
    const std::lock_guard<std::mutex> lock(RemovalHookMutex());
    RemovalHook() = std::move(hook);
}

std::vector<StaleFolder> RemoveStalePrivateFolders(const std::string& parent, const std::string& prefix) {
    std::vector<StaleFolder> found;
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return found;  // no parent yet: no run has made a folder there
    DIR* listing = ::fdopendir(::dup(parentFd));
    if (listing == nullptr) {
        ::close(parentFd);
        return found;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const long pid = FolderOwnerProcess(name, prefix);
        if (pid == 0 || pid == ::getpid() || !ProcessIsGone(pid)) continue;
        // A link or a file under such a name is not a run's folder, and a
        // folder of another user is not this one's to remove.
        const int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status {};
        if (::fstat(fd, &status) == 0 && status.st_uid == ::geteuid()) {
            found.push_back({parent + "/" + name, pid, RemoveOpenFolder(parentFd, name, fd)});
        }
        ::close(fd);
    }
    ::closedir(listing);
    ::close(parentFd);
    return found;
}

int OpenUnnamedFile(const std::string& folder) {
#ifdef O_TMPFILE
    const int unnamed = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) return unnamed;
#endif
    std::string pattern = folder + "/.unnamed-XXXXXX";
    const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (named >= 0) ::unlink(pattern.c_str());
    return named;
}

}  // namespace platform
