/*
 * Keeps each file as a shared Content (bytes, lock counts and a modification stamp) in a map keyed
 * by path. Every handle opened on a path points at that same Content, so writes through one handle
 * show in the others and in Get. Rename moves the Content to a new key and Remove only drops the
 * entry, so handles that are already open go on working on the old bytes. A counter in the file
 * system stamps each change with a rising number instead of a real time.
 */
#include "tests/support/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "codebase/engine/EngineError.h"

namespace xbase {

namespace {

// 4 GiB, the size cap for a file from MakeMemoryFile, which has no file system to supply one.
constexpr uint64_t kMemoryFileLimit = uint64_t{1} << 32;

class MemoryFile : public IFile {
public:
    // clock points into the owning file system, which must outlive the handle, or is null, in
    // which case writes leave the stamp alone.
    MemoryFile(std::shared_ptr<MemoryFileSystem::Content> content, std::string path, bool writable, int64_t* clock,
               uint64_t limit)
        : m_content(std::move(content)), m_path(std::move(path)), m_writable(writable), m_clock(clock), m_limit(limit) {}
    // Gives back the lock this handle took, so that another handle can then take an exclusive one.
    ~MemoryFile() override {
        if (m_lock == Lock::Shared) {
            --m_content->sharedLocks;
        } else if (m_lock == Lock::Exclusive) {
            m_content->exclusiveLock = false;
        }
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    size_t Read(uint64_t offset, void* buffer, size_t n) override {
        const std::vector<uint8_t>& bytes = m_content->bytes;
        // Reading at or past the end gives 0 bytes; otherwise it copies up to n bytes, e.g. n=10
        // at offset 6 of an 8-byte file gives 2.
        if (offset >= bytes.size()) {
            return 0;
        }
        const size_t got = static_cast<size_t>(std::min<uint64_t>(n, bytes.size() - offset));
        std::memcpy(buffer, bytes.data() + offset, got);
        return got;
    }

    void Write(uint64_t offset, const void* data, size_t n) override {
        if (!m_writable) {
            Fail(ErrorCode::WriteFile, m_path + ": opened for reading");
        }
        // The cap applies to the end of the write, e.g. with a limit of 100, writing 10 bytes at
        // offset 95 fails.
        if (offset + n > m_limit) {
            Fail(ErrorCode::WriteFile, m_path + ": beyond the size a file in memory may have");
        }
        std::vector<uint8_t>& bytes = m_content->bytes;
        // Writing past the end grows the file and fills any gap between the old end and offset
        // with zero bytes.
        if (offset + n > bytes.size()) {
            bytes.resize(static_cast<size_t>(offset + n), 0);
        }
        std::memcpy(bytes.data() + offset, data, n);
        Touch();
    }

    uint64_t Size() override { return m_content->bytes.size(); }

    void Truncate(uint64_t size) override {
        // Growing through Truncate zero-fills the new part, as Write does.
        if (!m_writable || size > m_limit) {
            Fail(ErrorCode::ResizeFile, m_path);
        }
        m_content->bytes.resize(static_cast<size_t>(size), 0);
        Touch();
    }

    void Sync() override {}

    bool TryLock(bool exclusive) override {
        // Asking again while holding any lock succeeds with no change, even an exclusive request
        // over a held shared lock.
        if (m_lock != Lock::None) {
            return true;
        }
        // A held exclusive lock blocks every request; shared holders block only exclusive
        // requests.
        if (m_content->exclusiveLock || (exclusive && m_content->sharedLocks > 0)) {
            return false;
        }
        if (exclusive) {
            m_content->exclusiveLock = true;
            m_lock = Lock::Exclusive;
        } else {
            ++m_content->sharedLocks;
            m_lock = Lock::Shared;
        }
        return true;
    }

    int64_t ModificationTime() override { return m_content->modificationTime; }
    const std::string& Path() const override { return m_path; }
    void SetPath(const std::string& path) override { m_path = path; }

private:
    enum class Lock { None, Shared, Exclusive };

    // Each change takes the next counter value, so a later change always carries a larger stamp.
    void Touch() {
        if (m_clock != nullptr) {
            m_content->modificationTime = ++*m_clock;
        }
    }

    std::shared_ptr<MemoryFileSystem::Content> m_content;
    std::string m_path;
    bool m_writable;
    int64_t* m_clock;
    uint64_t m_limit;
    Lock m_lock = Lock::None;
};

}  // namespace

std::unique_ptr<IFile> MemoryFileSystem::Open(const std::string& path, bool writable) {
    const auto it = m_files.find(path);
    if (it == m_files.end()) {
        return nullptr;
    }
    // A missing path gives null, not an error; every handle gets the file system's size cap.
    return std::make_unique<MemoryFile>(it->second, path, writable, &m_clock, m_maxFileSize);
}

std::unique_ptr<IFile> MemoryFileSystem::Create(const std::string& path) {
    auto content = std::make_shared<Content>();
    // Replaces any file already at the path with empty content; handles still open on the old file
    // keep the old one.
    content->modificationTime = ++m_clock;
    m_files[path] = content;
    return std::make_unique<MemoryFile>(content, path, true, &m_clock, m_maxFileSize);
}

bool MemoryFileSystem::Exists(const std::string& path) {
    return m_files.count(path) != 0;
}

void MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
    const auto it = m_files.find(from);
    if (it == m_files.end()) {
        Fail(ErrorCode::WriteFile, from + ": no such file to rename");
    }
    // The pointer is kept before erase invalidates the iterator; renaming onto an existing path
    // replaces that file, and open handles keep their old Path unless SetPath is called.
    std::shared_ptr<Content> content = it->second;
    m_files.erase(it);
    m_files[to] = std::move(content);
}

void MemoryFileSystem::Remove(const std::string& path) {
    // Removing a path that does not exist does nothing.
    m_files.erase(path);
}

void MemoryFileSystem::Put(const std::string& path, std::vector<uint8_t> bytes) {
    auto content = std::make_shared<Content>();
    content->bytes = std::move(bytes);
    content->modificationTime = ++m_clock;
    m_files[path] = std::move(content);
}

std::vector<uint8_t> MemoryFileSystem::Get(const std::string& path) const {
    const auto it = m_files.find(path);
    return it == m_files.end() ? std::vector<uint8_t>() : it->second->bytes;
}

std::unique_ptr<IFile> MakeMemoryFile(const std::string& path) {
    return std::make_unique<MemoryFile>(std::make_shared<MemoryFileSystem::Content>(), path, true, nullptr,
                                        kMemoryFileLimit);
}

}  // namespace xbase
