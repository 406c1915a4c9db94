#include "codebase/engine/MemoFile.h"

#include <algorithm>
#include <cstring>

#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"

namespace xbase {

namespace {

constexpr size_t kHeaderSize = 512;
constexpr size_t kBlockHeaderSize = 8;
constexpr uint32_t kTextType = 1;
constexpr size_t kWindowSize = 64 * 1024;

[[noreturn]] void Corrupt(const std::string& path, const std::string& what) {
    Fail(ErrorCode::MemoCorrupt, path + ": " + what);
}

}  // namespace

void MemoFile::WriteEmpty(IFile& file, uint16_t blockSize) {
    std::vector<uint8_t> header(kHeaderSize, 0);
    StoreBe32(header.data(), static_cast<uint32_t>((kHeaderSize + blockSize - 1) / blockSize));
    StoreBe16(header.data() + 6, blockSize);
    file.Write(0, header.data(), header.size());
    file.Truncate(header.size());
}

std::unique_ptr<MemoFile> MemoFile::Open(std::unique_ptr<IFile> file, bool writable) {
    uint8_t header[kHeaderSize];
    const size_t got = file->Read(0, header, sizeof header);
    if (got != sizeof header) {
        Corrupt(file->Path(), "header shorter than 512 bytes");
    }
    const uint32_t nextFree = LoadBe32(header);
    const uint16_t blockSize = LoadBe16(header + 6);
    if (blockSize == 0) {
        Corrupt(file->Path(), "block size is zero");
    }
    std::unique_ptr<MemoFile> memo(new MemoFile(std::move(file), nextFree, blockSize));
    if (nextFree < memo->m_firstBlock) {
        Corrupt(memo->m_file->Path(), "next free block " + std::to_string(nextFree) + " lies inside the header");
    }
    const uint64_t size = memo->m_file->Size();
    const uint64_t expected = static_cast<uint64_t>(nextFree) * blockSize;
    if (size != expected && writable) {
        if (size > expected) {
            memo->m_repairs = std::to_string(size - expected) + " bytes after the next free block removed";
        } else {
            // Blocks the header counts but the file lost: give them back as
            // padding; memos that pointed there report damage when read.
            memo->m_repairs = "file extended to the next free block";
        }
        memo->m_file->Truncate(expected);
        memo->m_file->Sync();
    }
    return memo;
}

MemoFile::MemoFile(std::unique_ptr<IFile> file, uint32_t nextFree, uint16_t blockSize)
    : m_file(std::move(file)),
      m_nextFree(nextFree),
      m_blockSize(blockSize),
      m_firstBlock(static_cast<uint32_t>((kHeaderSize + blockSize - 1) / blockSize)) {}

std::string MemoFile::Read(uint32_t block) {
    if (block == 0) {
        return {};
    }
    if (block < m_firstBlock || block >= m_nextFree) {
        Corrupt(m_file->Path(), "memo block " + std::to_string(block) + " outside the used blocks");
    }
    const uint64_t offset = static_cast<uint64_t>(block) * m_blockSize;
    const uint64_t end = static_cast<uint64_t>(m_nextFree) * m_blockSize;
    const auto readAt = [&](uint64_t at, void* out, size_t n) {
        if (at >= m_windowStart && at + n <= m_windowStart + m_windowLength) {
            std::memcpy(out, m_window.data() + (at - m_windowStart), n);
            return;
        }
        if (n >= kWindowSize) {
            ReadExactly(*m_file, at, out, n, static_cast<int32_t>(ErrorCode::MemoCorrupt));
            return;
        }
        // Memos read in block order (a scan) get a whole window, others only what they need.
        const bool sequential = m_windowLength != 0 && at >= m_windowStart + m_windowLength &&
                                at < m_windowStart + m_windowLength + kWindowSize;
        m_window.resize(kWindowSize);
        m_windowStart = at;
        const size_t wanted = sequential ? kWindowSize : std::max<size_t>(n, 512);
        m_windowLength = m_file->Read(at, m_window.data(), static_cast<size_t>(std::min<uint64_t>(wanted, end - at)));
        if (m_windowLength < n) {
            Corrupt(m_file->Path(), "memo at block " + std::to_string(block) + " is cut short");
        }
        std::memcpy(out, m_window.data(), n);
    };
    uint8_t blockHeader[kBlockHeaderSize];
    if (offset + kBlockHeaderSize > end) {
        Corrupt(m_file->Path(), "memo at block " + std::to_string(block) + " is cut short");
    }
    readAt(offset, blockHeader, sizeof blockHeader);
    const uint32_t length = LoadBe32(blockHeader + 4);
    if (offset + kBlockHeaderSize + length > end) {
        Corrupt(m_file->Path(), "memo at block " + std::to_string(block) + " claims " + std::to_string(length) +
                                    " bytes beyond the end of the file");
    }
    std::string value(length, '\0');
    if (length != 0) {
        readAt(offset + kBlockHeaderSize, value.data(), length);
    }
    return value;
}

uint32_t MemoFile::Write(std::string_view value) {
    if (value.empty()) {
        return 0;
    }
    const uint64_t total = kBlockHeaderSize + value.size();
    const uint64_t blocks = (total + m_blockSize - 1) / m_blockSize;
    if (value.size() > 0xFFFFFFF0u || m_nextFree + blocks > 0xFFFFFFFFu) {
        Fail(ErrorCode::FieldValue, m_file->Path() + ": memo too large");
    }
    const uint32_t block = m_nextFree;
    const uint32_t nextFree = static_cast<uint32_t>(block + blocks);
    std::vector<uint8_t> bytes(static_cast<size_t>(blocks * m_blockSize), 0);
    StoreBe32(bytes.data(), kTextType);
    StoreBe32(bytes.data() + 4, static_cast<uint32_t>(value.size()));
    std::memcpy(bytes.data() + kBlockHeaderSize, value.data(), value.size());
    const uint64_t offset = static_cast<uint64_t>(block) * m_blockSize;
    m_windowLength = 0;
    try {
        m_file->Write(offset, bytes.data(), bytes.size());
        uint8_t next[4];
        StoreBe32(next, nextFree);
        m_file->Write(0, next, 4);
    } catch (...) {
        try {
            m_file->Truncate(offset);
        } catch (...) {
        }
        throw;
    }
    m_nextFree = nextFree;
    return block;
}

void MemoFile::Sync() {
    m_file->Sync();
}

}  // namespace xbase
