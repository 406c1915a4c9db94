#include "platform/FileHandle.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/Files.h"

namespace platform {

namespace {

void FillStatus(const struct stat& raw, FileStatus& status) {
    status.size = static_cast<uint64_t>(raw.st_size);
    status.device = static_cast<uint64_t>(raw.st_dev);
    status.inode = static_cast<uint64_t>(raw.st_ino);
    status.links = static_cast<uint64_t>(raw.st_nlink);
    status.mode = raw.st_mode;
    status.lastWriteTime = static_cast<int64_t>(raw.st_mtim.tv_sec);
    status.isDirectory = S_ISDIR(raw.st_mode);
    status.isRegularFile = S_ISREG(raw.st_mode);
}

}  // namespace

FileHandle::~FileHandle() { Close(); }

FileHandle::FileHandle(FileHandle&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

SystemError FileHandle::Open(const std::string& path, const OpenOptions& options) {
    Close();
    int flags = O_CLOEXEC;
    if (options.noFollow) {
        flags |= O_NOFOLLOW;
    }
    if (options.pathOnly || (options.noFollow && !options.read && !options.write)) {
        flags |= O_PATH;
    } else if (options.write) {
        flags |= options.read ? O_RDWR : O_WRONLY;
        if (options.create) {
            flags |= O_CREAT;
        }
    } else {
        flags |= O_RDONLY;
    }
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0 && errno == EISDIR && options.write) {
        // A folder opened for writing: like the system we stand in for, give
        // a handle on the folder itself.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    }
    if (fd < 0) {
        return MissingPathError(path, errno);
    }
    if (options.exclusiveLock && (flags & O_PATH) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? SystemError{Win32Error::SharingViolation, error}
                                    : SystemErrorFromErrno(error);
    }
    m_fd = fd;
    return SystemError{};
}

void FileHandle::Close() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

SystemError FileHandle::Read(void* buffer, size_t size, size_t& done) {
    return ReadFromDescriptor(m_fd, buffer, size, done);
}

SystemError ReadFromDescriptor(int descriptor, void* buffer, size_t size, size_t& done) {
    done = 0;
    for (;;) {
        const ssize_t result = ::read(descriptor, buffer, size);
        if (result >= 0) {
            done = static_cast<size_t>(result);
            return SystemError{};
        }
        if (errno != EINTR) {
            return LastSystemError();
        }
    }
}

SystemError FileHandle::Write(const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        if (const int injected = InjectedFileFault(FileStep::Write, std::string())) {
            return SystemErrorFromErrno(injected);
        }
        const ssize_t result = ::write(m_fd, bytes, size);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastSystemError();
        }
        bytes += result;
        size -= static_cast<size_t>(result);
    }
    return SystemError{};
}

SystemError FileHandle::Seek(uint64_t offset) {
    if (::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        return LastSystemError();
    }
    return SystemError{};
}

SystemError FileHandle::CurrentPosition(uint64_t& position) {
    const off_t result = ::lseek(m_fd, 0, SEEK_CUR);
    if (result < 0) {
        return LastSystemError();
    }
    position = static_cast<uint64_t>(result);
    return SystemError{};
}

SystemError FileHandle::Truncate(uint64_t size) {
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
        return LastSystemError();
    }
    return SystemError{};
}

SystemError FileHandle::Sync() {
    if (const int injected = InjectedFileFault(FileStep::Sync, std::string())) {
        return SystemErrorFromErrno(injected);
    }
    if (::fsync(m_fd) != 0) {
        return LastSystemError();
    }
    return SystemError{};
}

SystemError FileHandle::StartWriteBack(uint64_t offset, uint64_t length) {
    if (::sync_file_range(m_fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE) != 0) {
        return LastSystemError();
    }
    return SystemError{};
}

SystemError FileHandle::Stat(FileStatus& status) const {
    struct stat raw;
    if (::fstat(m_fd, &raw) != 0) {
        return LastSystemError();
    }
    FillStatus(raw, status);
    return SystemError{};
}

SystemError StatPath(const std::string& path, FileStatus& status) {
    struct stat raw;
    if (::stat(path.c_str(), &raw) != 0) {
        return MissingPathError(path, errno);
    }
    FillStatus(raw, status);
    return SystemError{};
}

}  // namespace platform
