#include "platform/BoundedFileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/SystemError.h"

namespace platform {

namespace {

BoundedFileRead BoundedReadOutcome(BoundedFileRead::Outcome outcome, int errnoValue = 0) {
    BoundedFileRead result;
    result.outcome = outcome;
    result.errnoValue = errnoValue;
    return result;
}

}  // namespace

std::string BoundedFileRead::Describe(uint64_t maxBytes) const {
    switch (outcome) {
    case Outcome::Read: return std::string();
    case Outcome::Missing: return "the file does not exist";
    case Outcome::NotRegularFile: return "it is not a regular file";
    case Outcome::TooLarge: return "it is larger than " + std::to_string(maxBytes) + " bytes";
    case Outcome::Failed: break;
    }
    return ErrnoText(errnoValue);
}

BoundedFileRead ReadRegularFile(const std::string& path, uint64_t maxBytes, std::string& content) {
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return BoundedReadOutcome(error == ENOENT ? BoundedFileRead::Outcome::Missing
                                                  : BoundedFileRead::Outcome::Failed,
                                  error);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return BoundedReadOutcome(BoundedFileRead::Outcome::Failed, error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return BoundedReadOutcome(BoundedFileRead::Outcome::NotRegularFile);
    }
    char buffer[65536];
    for (;;) {
        const ssize_t done = ::read(fd, buffer, sizeof buffer);
        if (done < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            content.clear();
            return BoundedReadOutcome(BoundedFileRead::Outcome::Failed, error);
        }
        if (done == 0) break;
        // The size is checked on what is read, not on what stat reports.
        if (content.size() + static_cast<uint64_t>(done) > maxBytes) {
            ::close(fd);
            content.clear();
            return BoundedReadOutcome(BoundedFileRead::Outcome::TooLarge);
        }
        content.append(buffer, static_cast<size_t>(done));
    }
    ::close(fd);
    return BoundedReadOutcome(BoundedFileRead::Outcome::Read);
}

}  // namespace platform
