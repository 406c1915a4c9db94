#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace platform {

namespace {

std::string ParentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

SystemError Fail(int errnoValue) { return SystemErrorFromErrno(errnoValue); }

SystemError Ok() { return SystemError{}; }

std::mutex& InjectorMutex() {
    static std::mutex mutex;
    return mutex;
}

FileFaultInjector& Injector() {
    static FileFaultInjector injector;
    return injector;
}

// /proc/self/mountinfo writes blanks and a few other bytes as \ooo.
std::string UnescapeMountField(const std::string& field) {
    std::string result;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                result += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        result += field[i];
    }
    return result;
}

bool IsUnderMountPoint(const std::string& path, const std::string& mountPoint) {
    if (mountPoint == "/") {
        return true;
    }
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

}  // namespace

SystemError MissingPathError(const std::string& path, int errnoValue) {
    if (errnoValue != ENOENT) {
        return Fail(errnoValue);
    }
    struct stat status;
    const std::string parent = ParentOf(path);
    if (::stat(parent.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return SystemError{Win32Error::PathNotFound, errnoValue};
    }
    return SystemError{Win32Error::FileNotFound, errnoValue};
}

SystemError RenameNoReplace(const std::string& from, const std::string& to) {
    if (const int injected = InjectedFileFault(FileStep::Rename, to)) {
        return Fail(injected);
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return Ok();
    }
    const int error = errno;
    if (error != EINVAL && error != ENOSYS) {
        return error == ENOENT ? MissingPathError(from, error) : Fail(error);
    }
    // File systems without RENAME_NOREPLACE: a hard link refuses an existing
    // target atomically; folders cannot be linked, so they take a checked rename.
    struct stat status;
    if (::lstat(from.c_str(), &status) != 0) {
        return MissingPathError(from, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        if (::link(from.c_str(), to.c_str()) != 0) {
            return Fail(errno);
        }
        if (::unlink(from.c_str()) != 0) {
            const int unlinkError = errno;
            ::unlink(to.c_str());
            return Fail(unlinkError);
        }
        return Ok();
    }
    if (::lstat(to.c_str(), &status) == 0) {
        return Fail(EEXIST);
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? Ok() : Fail(errno);
}

SystemError RenameReplace(const std::string& from, const std::string& to) {
    if (const int injected = InjectedFileFault(FileStep::Rename, to)) {
        return Fail(injected);
    }
    if (::rename(from.c_str(), to.c_str()) == 0) {
        return Ok();
    }
    const int error = errno;
    return error == ENOENT ? MissingPathError(from, error) : Fail(error);
}

SystemError SyncPath(const std::string& path) {
    if (const int injected = InjectedFileFault(FileStep::Sync, path)) {
        return Fail(injected);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(errno);
    }
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    // Some file systems cannot sync folders; that is no failure of the data.
    if (result != 0 && error != EINVAL && error != EROFS) {
        return Fail(error);
    }
    return Ok();
}

SystemError SyncParentFolder(const std::string& path) { return SyncPath(ParentOf(path)); }

SystemError GetMode(const std::string& path, mode_t& mode) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        return MissingPathError(path, errno);
    }
    mode = status.st_mode & 07777;
    return Ok();
}

SystemError SetMode(const std::string& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0) {
        return MissingPathError(path, errno);
    }
    return Ok();
}

SystemError CopyModeAndOwner(const std::string& source, const std::string& target) {
    struct stat status;
    if (::stat(source.c_str(), &status) != 0) {
        return MissingPathError(source, errno);
    }
    // Owner first: chown may clear set-id bits, chmod then restores them.
    if (::chown(target.c_str(), status.st_uid, status.st_gid) != 0 && errno != EPERM) {
        return MissingPathError(target, errno);
    }
    return SetMode(target, status.st_mode & 07777);
}

SystemError ChangeReadOnly(const std::string& path, bool clear) {
    mode_t mode = 0;
    SystemError error = GetMode(path, mode);
    if (error.Failed()) {
        return error;
    }
    mode_t changed = mode;
    if (clear) {
        changed |= S_IWUSR;
        if (mode & S_IRGRP) changed |= S_IWGRP;
        if (mode & S_IROTH) changed |= S_IWOTH;
        // Never hand other users write access that the umask would deny.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        changed &= ~(mask & (S_IWGRP | S_IWOTH));
    } else {
        changed &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
    }
    return changed == mode ? Ok() : SetMode(path, changed);
}

SystemError IsReadOnly(const std::string& path, bool& readOnly) {
    mode_t mode = 0;
    SystemError error = GetMode(path, mode);
    if (!error.Failed()) {
        readOnly = (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    }
    return error;
}

SystemError GetVolumeSpace(const std::string& path, VolumeSpace& space) {
    struct statvfs info;
    if (::statvfs(path.c_str(), &info) != 0) {
        return MissingPathError(path, errno);
    }
    const uint64_t unit = info.f_frsize ? info.f_frsize : info.f_bsize;
    space.totalBytes = static_cast<uint64_t>(info.f_blocks) * unit;
    space.freeBytes = static_cast<uint64_t>(info.f_bfree) * unit;
    space.availableBytes = static_cast<uint64_t>(info.f_bavail) * unit;
    return Ok();
}

SystemError CreateUniqueFile(const std::string& folder, const std::string& prefix,
                             std::string& createdPath) {
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '/') {
        pattern += '/';
    }
    pattern += prefix.substr(0, 3);
    pattern += "XXXXXX.TMP";
    if (const int injected = InjectedFileFault(FileStep::Create, pattern)) {
        return Fail(injected);
    }
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkostemps(buffer.data(), 4, O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? MissingPathError(pattern, errno) : Fail(errno);
    }
    ::close(fd);
    createdPath.assign(buffer.data());
    return Ok();
}

SystemError ListFolder(const std::string& folder, std::vector<FolderEntry>& entries) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return MissingPathError(folder, errno);
    }
    const int folderFd = ::dirfd(directory);
    SystemError result;
    for (;;) {
        errno = 0;
        const dirent* found = ::readdir(directory);
        if (found == nullptr) {
            if (errno != 0) {
                result = Fail(errno);
            }
            break;
        }
        const std::string name = found->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        FolderEntry entry;
        entry.name = name;
        struct stat linkStatus;
        if (::fstatat(folderFd, found->d_name, &linkStatus, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                result = Fail(errno);
                break;
            }
            entry.exists = false;
            entries.push_back(entry);
            continue;
        }
        entry.isSymbolicLink = S_ISLNK(linkStatus.st_mode);
        struct stat status = linkStatus;
        if (entry.isSymbolicLink && ::fstatat(folderFd, found->d_name, &status, 0) != 0) {
            // A dangling link: report the link itself.
            status = linkStatus;
        }
        entry.isDirectory = S_ISDIR(status.st_mode);
        entry.isRegularFile = S_ISREG(status.st_mode);
        entry.size = entry.isRegularFile ? static_cast<uint64_t>(status.st_size) : 0;
        entry.lastWriteTime = static_cast<int64_t>(status.st_mtim.tv_sec);
        entries.push_back(entry);
    }
    ::closedir(directory);
    return result;
}

SystemError GetVolumeOf(const std::string& path, std::string& fileSystemName,
                        std::string& mountPoint) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return MissingPathError(path, errno);
    }
    const std::string absolute = resolved;
    std::free(resolved);
    std::ifstream mounts("/proc/self/mountinfo");
    if (!mounts) {
        return Fail(ENOENT);
    }
    std::string line;
    size_t bestLength = 0;
    bool found = false;
    while (std::getline(mounts, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        fields >> id >> parent >> device >> root >> point;
        const size_t separator = line.find(" - ");
        if (separator == std::string::npos) {
            continue;
        }
        std::istringstream tail(line.substr(separator + 3));
        std::string type;
        tail >> type;
        point = UnescapeMountField(point);
        // Later lines over the same point are mounted on top: take them.
        if (IsUnderMountPoint(absolute, point) && point.size() >= bestLength) {
            bestLength = point.size();
            fileSystemName = type;
            mountPoint = point;
            found = true;
        }
    }
    return found ? Ok() : Fail(ENOENT);
}

void SetFileFaultInjector(FileFaultInjector injector) {
    std::lock_guard<std::mutex> lock(InjectorMutex());
    Injector() = std::move(injector);
}

int InjectedFileFault(FileStep step, const std::string& path) {
    std::lock_guard<std::mutex> lock(InjectorMutex());
    return Injector() ? Injector()(step, path) : 0;
}

}  // namespace platform
