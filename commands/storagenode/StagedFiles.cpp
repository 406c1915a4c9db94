#include "commands/storagenode/StagedFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/Exception.h"
#include "core/util/FileSystemHelper.h"
#include "platform/Files.h"

namespace {

[[noreturn]] void ThrowStagingError(const std::string& what, const std::string& path, int error) {
    throw Exception("Failed to " + what + " " + path + ": " + std::strerror(error), 101);
}

// Each staged file is on the disk before any target is replaced: a late
// write failure then ends the staging, not a commit that has already put
// some of the files in place. Returns the errno, 0 on success.
int SyncStagedFile(int fd, const std::string& path) {
    if (const int injected = platform::InjectedFileFault(platform::FileStep::Sync, path)) return injected;
    return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

StagedFiles::~StagedFiles() {
    for (const Entry& entry : m_entries) ::unlink(entry.staged.c_str());
}

void StagedFiles::Stage(const std::string& target, const std::string& text, mode_t mode) {
    std::string pattern = target + ".staged-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) ThrowStagingError("create a file beside", target, errno);
    m_entries.push_back(Entry{pattern, target});
    // mkstemp makes 0600; widen only when asked, before any byte is written.
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        ::close(fd);
        ThrowStagingError("set the mode of", pattern, error);
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t done = ::write(fd, text.data() + written, text.size() - written);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            const int error = done < 0 ? errno : EIO;
            ::close(fd);
            ThrowStagingError("write", pattern, error);
        }
        written += static_cast<size_t>(done);
    }
    if (const int error = SyncStagedFile(fd, pattern)) {
        ::close(fd);
        ThrowStagingError("write", pattern, error);
    }
    if (::close(fd) != 0) ThrowStagingError("write", pattern, errno);
}

void StagedFiles::Commit() {
    while (!m_entries.empty()) {
        const Entry entry = m_entries.front();
        FileSystemHelper::RenameReplacing(entry.staged, entry.target);
        m_entries.erase(m_entries.begin());
    }
}
