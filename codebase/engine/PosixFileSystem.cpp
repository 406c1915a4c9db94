/*
 * Implements the engine's file interface over POSIX descriptors. PosixFile wraps one open
 * descriptor, uses positional reads and writes so no shared file offset is involved, and turns
 * every failing system call into an EngineError whose message carries the path. PosixFileSystem
 * opens, creates, renames, removes and syncs by path and hands out PosixFile objects;
 * DefaultFileSystem returns one process-wide instance of it. The base-class versions of batched
 * reads and writes and of unnamed scratch files, along with ReadExactly, are built here on the
 * single Read and Write calls, so any IFile gets them.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "codebase/engine/EngineError.h"
#include "codebase/engine/IFileSystem.h"
#include "platform/PrivateFolders.h"

namespace xbase {

namespace {

// This strerror_r returns the text pointer (the GNU form), which may point into buffer or to a
// static string; copying it into the returned string keeps the text valid after buffer goes out of
// scope.
std::string SystemText(int error) {
    char buffer[256];
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text;
}

// Never returns: Fail throws. The message is the path, a colon, then the system text for error.
[[noreturn]] void FailErrno(ErrorCode code, const std::string& path, int error) {
    Fail(code, path + ": " + SystemText(error));
}

// Owns one descriptor and closes it on destruction; copying is deleted so two objects never close
// the same descriptor.
class PosixFile : public IFile {
public:
    PosixFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    ~PosixFile() override { ::close(m_fd); }
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    // Loops pread until n bytes arrive or the file ends. EINTR retries, and any other error throws
    // ReadFile. The count is short only at end of file: reading 100 bytes at offset 950 of a
    // 1000-byte file returns 50.
    size_t Read(uint64_t offset, void* buffer, size_t n) override {
        size_t done = 0;
        while (done < n) {
            const ssize_t got = ::pread(m_fd, static_cast<char*>(buffer) + done, n - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                FailErrno(ErrorCode::ReadFile, m_path, errno);
            }
            // pread returns 0 only at end of file; without this break a short file would loop
            // forever.
            if (got == 0) {
                break;
            }
            done += static_cast<size_t>(got);
        }
        return done;
    }

    // The whole batch goes to platform::ReadScattered, which stores a negative errno as a result;
    // the first such result throws. A non-negative result shorter than asked is left for the
    // caller, as PageCache::Prefetch does when it skips pages that did not arrive in full.
    void ReadBatch(platform::ScatteredRead* reads, size_t count) override {
        platform::ReadScattered(m_fd, reads, count);
        for (size_t i = 0; i < count; ++i) {
            if (reads[i].result < 0) {
                FailErrno(ErrorCode::ReadFile, m_path, static_cast<int>(-reads[i].result));
            }
        }
    }

    // Same scheme as ReadBatch: a negative result carries the errno, and the first one throws
    // WriteFile.
    void WriteBatch(platform::GatheredWrite* writes, size_t count) override {
        platform::WriteGathered(m_fd, writes, count);
        for (size_t i = 0; i < count; ++i) {
            if (writes[i].result < 0) {
                FailErrno(ErrorCode::WriteFile, m_path, static_cast<int>(-writes[i].result));
            }
        }
    }

    // pwrite may write fewer bytes than asked, so the loop resumes from where it stopped until all
    // n are written; EINTR retries.
    void Write(uint64_t offset, const void* data, size_t n) override {
        size_t done = 0;
        while (done < n) {
            const ssize_t put = ::pwrite(m_fd, static_cast<const char*>(data) + done, n - done,
                                         static_cast<off_t>(offset + done));
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                FailErrno(ErrorCode::WriteFile, m_path, errno);
            }
            done += static_cast<size_t>(put);
        }
    }

    // Size comes from fstat on the descriptor, so it reflects writes and truncations made through
    // any descriptor of the file.
    uint64_t Size() override {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) {
            FailErrno(ErrorCode::ReadFile, m_path, errno);
        }
        return static_cast<uint64_t>(st.st_size);
    }

    // ftruncate both shrinks and grows; growing reads back as zero bytes.
    void Truncate(uint64_t size) override {
        if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
            FailErrno(ErrorCode::ResizeFile, m_path, errno);
        }
    }

    // fdatasync flushes the data and the metadata needed to read it back, such as the size, but
    // not timestamps.
    void Sync() override {
        if (::fdatasync(m_fd) != 0) {
            FailErrno(ErrorCode::SyncFile, m_path, errno);
        }
    }

    // Locks the whole file (l_len 0 reaches to the end however far it grows): shared for readers,
    // exclusive for writers. Returns false on a conflicting holder; any other failure throws
    // Locked. The lock lasts until the open file description is closed.
    bool TryLock(bool exclusive) override {
        struct flock lock {};
        lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 0;
        // Open-file-description locks conflict between two opens of one
        // process as well, and closing another descriptor keeps them.
        if (::fcntl(m_fd, F_OFD_SETLK, &lock) == 0) {
            return true;
        }
        // A conflicting lock can be reported as either EAGAIN or EACCES, so both count as taken.
        if (errno == EAGAIN || errno == EACCES) {
            return false;
        }
        FailErrno(ErrorCode::Locked, m_path, errno);
    }

    // Nanoseconds since the epoch: a time of 5 s and 7 ns gives 5000000007.
    int64_t ModificationTime() override {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0) {
            FailErrno(ErrorCode::ReadFile, m_path, errno);
        }
        return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }

    const std::string& Path() const override { return m_path; }
    // Only the name used in messages changes. Callers set it after a rename, so errors name the
    // file's new path.
    void SetPath(const std::string& path) override { m_path = path; }

private:
    int m_fd;
    std::string m_path;
};

class PosixFileSystem : public IFileSystem {
public:
    // A missing file returns null rather than throwing, so callers can tell absence from failure.
    // O_CLOEXEC keeps the descriptor out of child processes.
    std::unique_ptr<IFile> Open(const std::string& path, bool writable) override {
        const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) {
                return nullptr;
            }
            FailErrno(ErrorCode::OpenFile, path, errno);
        }
        return std::make_unique<PosixFile>(fd, path);
    }

    std::unique_ptr<IFile> Create(const std::string& path) override {
        // O_TRUNC empties any file already at path; 0644 is still narrowed by the process umask.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            FailErrno(ErrorCode::CreateFile, path, errno);
        }
        return std::make_unique<PosixFile>(fd, path);
    }

    // No name at all (or one nobody else can have taken, gone at once):
    // nothing another user planted in the folder is followed or truncated,
    // and nothing stays when the process ends.
    std::unique_ptr<IFile> CreateUnnamed(const std::string& folder) override {
        // The path given to PosixFile exists only for error messages; no file of that name is
        // made.
        const int fd = platform::OpenUnnamedFile(folder);
        if (fd < 0) {
            FailErrno(ErrorCode::CreateFile, folder, errno);
        }
        return std::make_unique<PosixFile>(fd, folder + "/(scratch)");
    }

    // Any successful stat counts, directories included. A stat that fails for any reason,
    // permission included, reads as absent.
    bool Exists(const std::string& path) override {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }

    // The message names both paths. rename replaces an existing target in one step.
    void Rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) {
            FailErrno(ErrorCode::WriteFile, from + " -> " + to, errno);
        }
    }

    // A file that is already gone is not an error, so removing a leftover is idempotent.
    void Remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            FailErrno(ErrorCode::WriteFile, path, errno);
        }
    }

    // Syncs the folder that holds path, so a create, rename or removal in it survives a crash. A
    // bare file name has an empty parent, which means the current folder.
    void SyncFolderOf(const std::string& path) override {
        std::string folder = std::filesystem::path(path).parent_path().string();
        if (folder.empty()) {
            folder = ".";
        }
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            FailErrno(ErrorCode::SyncFile, folder, errno);
        }
        const int result = ::fsync(fd);
        // errno is saved before close, which may overwrite it.
        const int error = errno;
        ::close(fd);
        if (result != 0) {
            FailErrno(ErrorCode::SyncFile, folder, error);
        }
    }
};

}  // namespace

// The function-local static is built on the first call and shared by every caller after that.
IFileSystem& DefaultFileSystem() {
    static PosixFileSystem fileSystem;
    return fileSystem;
}

// Fallback for file systems without unnamed files. The name is unique within the process through
// the pid and a counter, and it is removed right after creation, so only the open handle keeps the
// file. The first call for folder "/tmp" uses "/tmp/.scratch-<pid>-1".
std::unique_ptr<IFile> IFileSystem::CreateUnnamed(const std::string& folder) {
    static std::atomic<uint64_t> counter{0};
    const std::string path = folder + "/.scratch-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    std::unique_ptr<IFile> file = Create(path);
    Remove(path);
    return file;
}

// Fallback scattered read: each piece is filled in order from the running offset, and the first
// short piece ends that read. result is the total bytes read. Errors from Read throw instead of
// giving a negative result.
void IFile::ReadBatch(platform::ScatteredRead* reads, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        platform::ScatteredRead& read = reads[i];
        size_t done = 0;
        for (int p = 0; p < read.pieceCount; ++p) {
            const iovec& piece = read.pieces[p];
            const size_t got = Read(read.offset + done, piece.iov_base, piece.iov_len);
            done += got;
            if (got < piece.iov_len) {
                break;
            }
        }
        read.result = static_cast<int64_t>(done);
    }
}

// Fallback gathered write: for each entry the pieces are joined into one buffer and written with
// one Write. The buffer is reused across entries, and result records every byte, since Write
// throws on failure.
void IFile::WriteBatch(platform::GatheredWrite* writes, size_t count) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i) {
        const platform::GatheredWrite& write = writes[i];
        bytes.clear();
        for (int p = 0; p < write.pieceCount; ++p) {
            const auto* piece = static_cast<const uint8_t*>(write.pieces[p].iov_base);
            bytes.insert(bytes.end(), piece, piece + write.pieces[p].iov_len);
        }
        Write(write.offset, bytes.data(), bytes.size());
        writes[i].result = static_cast<int64_t>(bytes.size());
    }
}

// Turns any short read into an error with the caller's code, for example IndexCorrupt from
// PageCache::Load. The code travels as int32_t and is cast back to ErrorCode.
void ReadExactly(IFile& file, uint64_t offset, void* buffer, size_t n, int32_t shortReadCode) {
    const size_t got = file.Read(offset, buffer, n);
    if (got != n) {
        Fail(static_cast<ErrorCode>(shortReadCode),
             file.Path() + ": expected " + std::to_string(n) + " bytes at offset " + std::to_string(offset) +
                 ", found " + std::to_string(got));
    }
}

}  // namespace xbase
