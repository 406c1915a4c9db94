/*
 * Sets the file system's append-only flag on a folder when the object is built, and clears it in
 * the destructor only if setting it succeeded. A local helper opens the folder and reads its flags
 * through ioctl. It changes only the append bit and writes the flags back, and any failure's errno
 * text goes into m_why.
 */
#include "tests/support/AppendOnlyFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace testsupport {

namespace {

// Turns the folder's append-only flag on or off; 0 or the error number.
int SetAppendOnlyFlag(const std::string& folder, bool on) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int flags = 0;
    int error = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        error = errno;
    } else {
        // Read, change and write back, so every other flag the inode carries stays as it was.
        flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) error = errno;
    }
    ::close(fd);
    return error;
}

}  // namespace

AppendOnlyFolder::AppendOnlyFolder(std::string folder) : m_folder(std::move(folder)) {
    const int error = SetAppendOnlyFlag(m_folder, true);
    // Only a successful set is undone by the destructor.
    m_set = error == 0;
    if (!m_set) m_why = "the append-only flag cannot be set on " + m_folder + ": " + std::strerror(error);
}

AppendOnlyFolder::~AppendOnlyFolder() {
    if (m_set) SetAppendOnlyFlag(m_folder, false);
}

}  // namespace testsupport
