#include "platform/AppendOnlyFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// ELOOP or ENOTDIR on opening a folder: a link in its place, or no folder at all.
int LinkOrNotFolder(const std::string& folder, int openError) {
    struct stat status {};
    if (lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) return AppendOnlyFile::kSymbolicLink;
    return openError;
}

}  // namespace

std::unique_ptr<AppendOnlyFile> AppendOnlyFile::Open(const std::string& path, int& error) {
    // Neither the file nor its folder may be a symbolic link: a planted link
    // would send the writes elsewhere. The folder is opened first and the file
    // through it, so the folder cannot be swapped for a link in between.
    const std::filesystem::path full(path);
    const std::string folder = full.has_parent_path() ? full.parent_path().string() : std::string(".");
    const int folderDescriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderDescriptor < 0) {
        error = errno == ELOOP || errno == ENOTDIR ? LinkOrNotFolder(folder, errno) : errno;
        return nullptr;
    }
    // Non-blocking, so that a FIFO in the file's place cannot hang the
    // caller; anything but a regular file is refused.
    const int descriptor = openat(folderDescriptor, full.filename().c_str(),
                                  O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
    const int openError = errno;
    close(folderDescriptor);
    if (descriptor < 0) {
        // ENXIO: a FIFO without a reader; ELOOP: the file is a symbolic link.
        error = openError == ENXIO ? kNotARegularFile : openError == ELOOP ? kSymbolicLink : openError;
        return nullptr;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = S_ISREG(status.st_mode) ? errno : kNotARegularFile;
        close(descriptor);
        return nullptr;
    }
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    error = 0;
    return std::unique_ptr<AppendOnlyFile>(new AppendOnlyFile(descriptor));
}

AppendOnlyFile::~AppendOnlyFile() { Close(); }

bool AppendOnlyFile::Write(std::string_view bytes) {
    if (m_descriptor < 0) return false;
    while (!bytes.empty()) {
        const ssize_t written = write(m_descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

int64_t AppendOnlyFile::Size() const {
    struct stat status {};
    if (m_descriptor < 0 || fstat(m_descriptor, &status) != 0) return -1;
    return static_cast<int64_t>(status.st_size);
}

bool AppendOnlyFile::Close() {
    if (m_descriptor < 0) return true;
    const int result = close(m_descriptor);
    m_descriptor = -1;
    return result == 0;
}

}  // namespace platform
