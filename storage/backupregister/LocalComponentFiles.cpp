/*
 * Reads and writes component files through POSIX descriptors, retrying interrupted and partial
 * transfers. Each failure becomes an Exception with code 101 that carries the path and the system
 * error text. A writer is made durable only by Close, which syncs to disk before closing.
 */
#include "storage/backupregister/LocalComponentFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/Exception.h"

namespace {

[[noreturn]] void FailComponentFile(const char* what, const std::string& path, int error) {
    throw Exception(std::string(what) + " \"" + path + "\": " + std::strerror(error), 101);
}

}  // namespace

LocalComponentReadStream::LocalComponentReadStream(std::string path) : m_path(std::move(path)) {
    // Failing in the constructor means no stream object ever exists with an invalid descriptor.
    m_descriptor = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_descriptor < 0) FailComponentFile("Cannot open component file", m_path, errno);
}

LocalComponentReadStream::~LocalComponentReadStream() {
    if (m_descriptor >= 0) ::close(m_descriptor);
}

// Loops until size bytes are read or end of file. With 10 bytes left and size 16, it returns {10,
// Data}, and the next call returns {0, End}. A size of 0 returns {0, Data}.
ReadResult LocalComponentReadStream::Read(void* buffer, uint64_t size) {
    uint8_t* at = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(m_descriptor, at + done, size - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            FailComponentFile("Cannot read component file", m_path, errno);
        }
        if (got == 0) break;
        done += static_cast<uint64_t>(got);
    }
    if (done == 0 && size != 0) return {0, ReadResult::End};
    return {done, ReadResult::Data};
}

FileItemWriteStream::FileItemWriteStream(std::string path) : m_path(std::move(path)) {
    // Truncates an existing file. The 0644 mode is further reduced by the process umask.
    m_descriptor = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_descriptor < 0) FailComponentFile("Cannot create file", m_path, errno);
}

FileItemWriteStream::~FileItemWriteStream() {
    if (m_descriptor >= 0) ::close(m_descriptor);
}

void FileItemWriteStream::Write(const void* data, uint64_t size) {
    const uint8_t* at = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(m_descriptor, at + done, size - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            FailComponentFile("Cannot write file", m_path, errno);
        }
        // A write that stores nothing would loop forever, so it is reported as a full device.
        if (put == 0) FailComponentFile("Cannot write file", m_path, ENOSPC);
        done += static_cast<uint64_t>(put);
    }
}

void FileItemWriteStream::Close() {
    if (m_descriptor < 0) return;
    const int descriptor = m_descriptor;
    // Clearing first makes Close idempotent and keeps the destructor from closing the descriptor
    // again if Close throws.
    m_descriptor = -1;
    const bool synced = ::fsync(descriptor) == 0;
    // errno is saved here because close may overwrite it. Close is still attempted after a failed
    // sync, and the sync error takes precedence.
    const int error = errno;
    const bool closed = ::close(descriptor) == 0;
    if (!synced) FailComponentFile("Cannot flush file", m_path, error);
    if (!closed) FailComponentFile("Cannot close file", m_path, errno);
}
