/*
 * Holds the bytes of a fetched file in a vector until they would pass kMemoryBytes, and from then
 * on in a nameless file opened through platform::OpenUnnamedFile. That file is written with pwrite
 * and read with pread at explicit offsets, so no file position is shared. DownloadSpoolWriter
 * fills a spool through Append and undoes a transfer through Truncate. Each DownloadSpoolReader
 * keeps its own position over the shared spool and reads through Read.
 */
#include "storage/catalog/DownloadSpool.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/Exception.h"
#include "platform/PrivateFolders.h"
#include "storage/catalog/ListedFileCopy.h"

namespace {

// The piece size of the spool streams.
constexpr uint64_t kSpoolPiece = 262144;

}  // namespace

DownloadSpool::DownloadSpool(std::string folder, std::string name, uint64_t limit, uint64_t expected)
    : m_folder(std::move(folder)), m_name(std::move(name)), m_limit(limit) {
    // kNoLimit means the size is unknown, so nothing is reserved and the spool starts in memory; a
    // known size above kMemoryBytes opens the disk file before any byte arrives.
    if (expected != kNoLimit && expected > kMemoryBytes) {
        MoveToDisk();
    } else if (expected != kNoLimit) {
        m_memory.reserve(static_cast<size_t>(expected));
    }
}

DownloadSpool::~DownloadSpool() {
    if (m_file >= 0) ::close(m_file);
}

// errno is read here, so this must follow the failing call directly, before anything else can
// change errno.
void DownloadSpool::FailOnDisk(const char* what) const {
    throw Exception("Failed to " + std::string(what) + " the spool of " + m_name + " in " + m_folder + ": " +
                        std::strerror(errno),
                    101);
}

void DownloadSpool::MoveToDisk() {
    m_file = platform::OpenUnnamedFile(m_folder);
    if (m_file < 0) FailOnDisk("create");
    uint64_t written = 0;
    // A write that returns 0 counts as a failure, so the loop cannot spin forever; EINTR only
    // retries.
    while (written < m_memory.size()) {
        const ssize_t done = ::pwrite(m_file, m_memory.data() + written, m_memory.size() - written, off_t(written));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) FailOnDisk("write");
        written += uint64_t(done);
    }
    // Swapping with an empty vector frees the capacity, which clear would keep.
    std::vector<uint8_t>().swap(m_memory);
}

void DownloadSpool::Append(const uint8_t* data, uint64_t size) {
    // Written as a subtraction so it cannot overflow, since m_size never exceeds m_limit. With a
    // limit of 10, 8 bytes held and 4 offered, 4 > 2 throws before anything is stored.
    if (size > m_limit - m_size) ThrowLongerThanListed(m_name, m_limit);
    // The move happens before the bytes that would cross kMemoryBytes are stored, so the vector
    // never grows past it.
    if (m_file < 0 && m_size + size > kMemoryBytes) MoveToDisk();
    if (m_file < 0) {
        m_memory.insert(m_memory.end(), data, data + size);
    } else {
        uint64_t written = 0;
        while (written < size) {
            const ssize_t done = ::pwrite(m_file, data + written, size - written, off_t(m_size + written));
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) FailOnDisk("write");
            written += uint64_t(done);
        }
    }
    // m_size grows only after the whole write succeeded; bytes that a failed write left past
    // m_size are never read, and the next append overwrites them.
    m_size += size;
}

void DownloadSpool::Truncate(uint64_t size) {
    if (size >= m_size) return;
    // m_size drops before the file is cut, so Read stops at the new size even when ftruncate
    // fails.
    m_size = size;
    if (m_file < 0) {
        m_memory.resize(size_t(size));
    } else if (::ftruncate(m_file, off_t(size)) != 0) {
        FailOnDisk("shorten");
    }
}

uint64_t DownloadSpool::Read(uint64_t offset, uint8_t* buffer, uint64_t size) const {
    if (offset >= m_size) return 0;
    size = std::min(size, m_size - offset);
    if (m_file < 0) {
        std::memcpy(buffer, m_memory.data() + offset, size_t(size));
        return size;
    }
    uint64_t read = 0;
    while (read < size) {
        const ssize_t done = ::pread(m_file, buffer + read, size - read, off_t(offset + read));
        if (done < 0 && errno == EINTR) continue;
        // The file holds every byte below m_size, so a read that returns 0 here is a failure, not
        // the end.
        if (done <= 0) FailOnDisk("read");
        read += uint64_t(done);
    }
    return size;
}

DownloadSpoolWriter::DownloadSpoolWriter(std::shared_ptr<DownloadSpool> spool) : m_spool(std::move(spool)) {}

int64_t DownloadSpoolWriter::Transfer(ITransferCallback& callback, OptionalByteCount count) {
    // A negative count moves nothing, and no count means until the callback supplies 0. A count of
    // 600000 asks for pieces of 262144, 262144 and 75712 bytes.
    const uint64_t wanted = count.IsSet() ? uint64_t(std::max<int64_t>(0, count.GetValue(0))) : UINT64_MAX;
    uint64_t moved = 0;
    while (moved < wanted) {
        const uint64_t piece = std::min(kSpoolPiece, wanted - moved);
        if (m_buffer.size() < piece) m_buffer.resize(size_t(piece));
        const uint64_t got = std::min(piece, callback.OnNewDataRequested(m_buffer.data(), piece));
        if (got == 0) break;
        // A throw past the limit leaves the earlier pieces of this call appended; RollbackTransfer
        // truncates to the mark to drop them.
        m_spool->Append(m_buffer.data(), got);
        moved += got;
    }
    return int64_t(moved);
}

DownloadSpoolReader::DownloadSpoolReader(std::shared_ptr<const DownloadSpool> spool) : m_spool(std::move(spool)) {}

int64_t DownloadSpoolReader::Transfer(ITransferCallback& callback, OptionalByteCount count) {
    const uint64_t wanted = count.IsSet() ? uint64_t(std::max<int64_t>(0, count.GetValue(0))) : UINT64_MAX;
    uint64_t moved = 0;
    while (moved < wanted && m_position < m_spool->Size()) {
        const uint64_t piece = std::min(kSpoolPiece, wanted - moved);
        if (m_buffer.size() < piece) m_buffer.resize(size_t(piece));
        const uint64_t got = m_spool->Read(m_position, m_buffer.data(), piece);
        const uint64_t taken = std::min(got, callback.OnDataTransfered(m_buffer.data(), got));
        m_position += taken;
        moved += taken;
        // A callback that takes fewer bytes than offered ends the transfer, and the position
        // advances only by what it took.
        if (taken < got) break;
    }
    return int64_t(moved);
}

bool DownloadSpoolReader::Skip(int64_t count) {
    // Skipping exactly to the end is allowed. The mark follows the position, so a rollback never
    // returns before skipped bytes.
    if (count < 0 || uint64_t(count) > m_spool->Size() - m_position) return false;
    m_position += uint64_t(count);
    m_mark = m_position;
    return true;
}

DataStreamState DownloadSpoolReader::GetState() {
    return m_position >= m_spool->Size() ? DataStreamState::EndOfData : DataStreamState::Ready;
}
