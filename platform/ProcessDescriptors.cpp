#include "platform/ProcessDescriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

UniqueDescriptor& UniqueDescriptor::operator=(UniqueDescriptor&& other) noexcept {
    if (this != &other) {
        Reset(other.Release());
    }
    return *this;
}

int UniqueDescriptor::Release() {
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    return descriptor;
}

void UniqueDescriptor::Reset(int descriptor) {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
    m_descriptor = descriptor;
}

std::string DescribeErrno(int errnoValue) {
    char buffer[256] = {};
    // The GNU strerror_r returns the text, which may or may not be the buffer.
    const char* text = ::strerror_r(errnoValue, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string("Unknown error");
}

int CreatePipePair(UniqueDescriptor& readEnd, UniqueDescriptor& writeEnd) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return errno;
    }
    readEnd.Reset(ends[0]);
    writeEnd.Reset(ends[1]);
    return 0;
}

int OpenFileForAppend(const std::string& path, UniqueDescriptor& descriptor) {
    const int opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (opened < 0) {
        return errno;
    }
    descriptor.Reset(opened);
    return 0;
}

int OpenFileForRead(const std::string& path, UniqueDescriptor& descriptor) {
    const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (opened < 0) {
        return errno;
    }
    descriptor.Reset(opened);
    return 0;
}

int SeekDescriptor(int descriptor, long long offset) {
    const off_t result = offset < 0 ? ::lseek(descriptor, 0, SEEK_END)
                                    : ::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET);
    return result < 0 ? errno : 0;
}

int DescriptorFileSize(int descriptor, long long& size) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return errno;
    }
    size = static_cast<long long>(status.st_size);
    return 0;
}

int DuplicateDescriptor(int descriptor, UniqueDescriptor& copy) {
    const int duplicate = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) {
        return errno;
    }
    copy.Reset(duplicate);
    return 0;
}

FILE* OpenDescriptorStream(int descriptor, bool forWriting, int& error) {
    FILE* file = ::fdopen(descriptor, forWriting ? "wb" : "rb");
    error = file == nullptr ? errno : 0;
    return file;
}

}  // namespace platform
