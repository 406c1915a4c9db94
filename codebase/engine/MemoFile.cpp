/*
 * Stores variable-length memo texts in fixed-size blocks after a 512-byte header, whose first
 * big-endian word is the next free block and whose bytes 6 and 7 hold the block size. Open checks
 * the header, loads the list of lost byte ranges, then matches the file size against the next free
 * word, trimming or recording lost bytes. Read checks a block against the used blocks and the lost
 * ranges and serves bytes through a 64 KiB window. Write appends at the next free block and
 * updates the header word, and Sync flushes only after something was written.
 */
#include "codebase/engine/MemoFile.h"

#include <algorithm>
#include <cstring>

#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"

namespace xbase {

namespace {

constexpr size_t kMemoHeaderSize = 512;
// Each memo starts with a big-endian 4-byte type and a 4-byte length.
constexpr size_t kBlockHeaderSize = 8;
constexpr uint32_t kTextType = 1;
constexpr size_t kMemoWindowSize = 64 * 1024;
// The lost ranges sit in header bytes other readers leave alone: a mark,
// a big-endian count, then big-endian 64-bit from and to offsets.
constexpr size_t kLostOffset = 8;
constexpr char kLostMagic[4] = {'Q', 'X', 'L', '1'};
constexpr size_t kLostRangesOffset = 16;
// (512 - 16) / 16 = 31 ranges fit in the header.
constexpr size_t kMaxLost = (kMemoHeaderSize - kLostRangesOffset) / 16;

uint64_t LoadBe64(const uint8_t* p) {
    return (static_cast<uint64_t>(LoadBe32(p)) << 32) | LoadBe32(p + 4);
}

void StoreBe64(uint8_t* p, uint64_t v) {
    StoreBe32(p, static_cast<uint32_t>(v >> 32));
    StoreBe32(p + 4, static_cast<uint32_t>(v));
}

[[noreturn]] void FailMemoCorrupt(const std::string& path, const std::string& what) {
    Fail(ErrorCode::MemoCorrupt, path + ": " + what);
}

}  // namespace

void MemoFile::WriteEmpty(IFile& file, uint16_t blockSize) {
    std::vector<uint8_t> header(kMemoHeaderSize, 0);
    // The first usable block is the header size rounded up to whole blocks: 512-byte blocks give
    // 1, 64-byte blocks give 8; blockSize must not be zero.
    StoreBe32(header.data(), static_cast<uint32_t>((kMemoHeaderSize + blockSize - 1) / blockSize));
    StoreBe16(header.data() + 6, blockSize);
    file.Write(0, header.data(), header.size());
    file.Truncate(header.size());
}

std::unique_ptr<MemoFile> MemoFile::Open(std::unique_ptr<IFile> file, bool writable,
                                         const std::function<uint32_t()>& highestReferenced) {
    uint8_t header[kMemoHeaderSize];
    const size_t got = file->Read(0, header, sizeof header);
    if (got != sizeof header) {
        FailMemoCorrupt(file->Path(), "header shorter than 512 bytes");
    }
    const uint32_t nextFree = LoadBe32(header);
    const uint16_t blockSize = LoadBe16(header + 6);
    // A zero block size would divide by zero when the first block is computed.
    if (blockSize == 0) {
        FailMemoCorrupt(file->Path(), "block size is zero");
    }
    std::unique_ptr<MemoFile> memo(new MemoFile(std::move(file), nextFree, blockSize));
    if (nextFree < memo->m_firstBlock) {
        FailMemoCorrupt(memo->m_file->Path(), "next free block " + std::to_string(nextFree) + " lies inside the header");
    }
    // The stored ranges are loaded before the size check so that the repair below can clip or drop
    // them.
    memo->ReadLost(header);
    const uint64_t size = memo->m_file->Size();
    const uint64_t expected = static_cast<uint64_t>(nextFree) * blockSize;
    // A read-only open only records the missing bytes in memory; the file is left unchanged.
    if (size < expected && !writable) {
        // Memos in the missing bytes are gone; they fail to read.
        memo->AddLost(size, expected);
    } else if (size < expected) {
        // The header counts blocks the file does not hold: a damaged word,
        // or a file cut short. New memos go after the last block a record
        // refers to, so that no record reads another's memo; beyond that
        // the file does not grow (a damaged word could make it hundreds of
        // GiB). References past the header's word are damage of their own.
        uint64_t blocks = std::max<uint64_t>((size + blockSize - 1) / blockSize, memo->m_firstBlock);
        // Without a callback referenced is nextFree - 1, so blocks becomes nextFree. Example: size
        // 1000, blockSize 512, nextFree 10, callback 4 gives blocks max(2, 1) = 2, then 5; end is
        // 2560, lost is 1000 to 2560, and the next free block is 5.
        const uint32_t referenced = highestReferenced ? highestReferenced() : nextFree - 1;
        // A reference at or past nextFree is not allowed to move the end; Read rejects such blocks
        // anyway.
        if (referenced < nextFree) {
            blocks = std::max<uint64_t>(blocks, uint64_t{referenced} + 1);
        }
        const uint64_t end = blocks * blockSize;
        memo->m_nextFree = static_cast<uint32_t>(blocks);
        // Ranges starting at or past the new end are dropped and the rest are clipped to it.
        std::erase_if(memo->m_lost, [end](const LostBytes& range) { return range.from >= end; });
        for (LostBytes& range : memo->m_lost) {
            range.to = std::min(range.to, end);
        }
        // Memos in the missing bytes fail to read instead of reading zeros.
        if (size < end) {
            memo->AddLost(size, end);
        }
        // The lost list and the next free word are written and synced before the file is
        // truncated.
        memo->WriteLost();
        uint8_t word[4];
        StoreBe32(word, memo->m_nextFree);
        memo->m_file->Write(0, word, sizeof word);
        memo->m_file->Sync();
        memo->m_file->Truncate(end);
        memo->m_file->Sync();
        memo->m_repairs = "next free block " + std::to_string(nextFree) + " lies beyond the end of the file (" +
                          std::to_string(size) + " bytes); set back to block " + std::to_string(blocks) +
                          ", memos in the missing bytes report damage when read";
    } else if (size > expected && writable) {
        // Only a writable open trims the extra bytes; a read-only open ignores them.
        memo->m_repairs = std::to_string(size - expected) + " bytes after the next free block removed";
        memo->m_file->Truncate(expected);
        memo->m_file->Sync();
    }
    return memo;
}

void MemoFile::ReadLost(const uint8_t* header) {
    // Without the mark there is no list, and m_lost stays empty.
    if (std::memcmp(header + kLostOffset, kLostMagic, sizeof kLostMagic) != 0) {
        return;
    }
    const uint16_t count = LoadBe16(header + kLostOffset + 4);
    // A count above 31 would read past the 512-byte header.
    if (count > kMaxLost) {
        FailMemoCorrupt(m_file->Path(), "the header lists " + std::to_string(count) + " lost ranges");
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = header + kLostRangesOffset + i * 16;
        const LostBytes range{LoadBe64(p), LoadBe64(p + 8)};
        // Ranges are half-open, so a range with from >= to is empty or reversed.
        if (range.from >= range.to) {
            FailMemoCorrupt(m_file->Path(), "the header lists an empty lost range");
        }
        m_lost.push_back(range);
    }
}

void MemoFile::AddLost(uint64_t from, uint64_t to) {
    m_lost.push_back({from, to});
    // The ranges are sorted by start, then overlapping or touching ones are merged: 0 to 10 and 10
    // to 20 become 0 to 20.
    std::sort(m_lost.begin(), m_lost.end(), [](const LostBytes& a, const LostBytes& b) { return a.from < b.from; });
    std::vector<LostBytes> merged;
    for (const LostBytes& range : m_lost) {
        if (!merged.empty() && range.from <= merged.back().to) {
            merged.back().to = std::max(merged.back().to, range.to);
        } else {
            merged.push_back(range);
        }
    }
    // Too many to list: the closest two become one, so that the bytes
    // between them count as lost too (they fail to read, never misread).
    while (merged.size() > kMaxLost) {
        size_t closest = 0;
        // The loop stops at size - 2, so closest + 1 is always valid; it keeps the first pair with
        // the smallest gap between one range's end and the next one's start.
        for (size_t i = 1; i + 1 < merged.size(); ++i) {
            if (merged[i + 1].from - merged[i].to < merged[closest + 1].from - merged[closest].to) {
                closest = i;
            }
        }
        merged[closest].to = merged[closest + 1].to;
        merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
    }
    m_lost = std::move(merged);
}

void MemoFile::WriteLost() {
    // The buffer covers the header from offset 8 to its end, so slots beyond the listed ranges are
    // written as zeros.
    uint8_t bytes[kMemoHeaderSize - kLostOffset] = {};
    std::memcpy(bytes, kLostMagic, sizeof kLostMagic);
    StoreBe16(bytes + 4, static_cast<uint16_t>(m_lost.size()));
    for (size_t i = 0; i < m_lost.size(); ++i) {
        uint8_t* p = bytes + (kLostRangesOffset - kLostOffset) + i * 16;
        StoreBe64(p, m_lost[i].from);
        StoreBe64(p + 8, m_lost[i].to);
    }
    // The flag makes the next Sync flush this header write.
    m_unsynced = true;
    m_file->Write(kLostOffset, bytes, sizeof bytes);
}

void MemoFile::RequireWhole(uint32_t block, uint64_t from, uint64_t to) const {
    for (const LostBytes& range : m_lost) {
        // This is a half-open overlap test: the range from 10 to 20 overlaps a read from 19 to 30
        // but not one from 20 to 30.
        if (from < range.to && range.from < to) {
            FailMemoCorrupt(m_file->Path(), "memo at block " + std::to_string(block) +
                                        " reaches into bytes lost when the file was cut short (" +
                                        std::to_string(range.from) + " to " + std::to_string(range.to) + ")");
        }
    }
}

MemoFile::MemoFile(std::unique_ptr<IFile> file, uint32_t nextFree, uint16_t blockSize)
    : m_file(std::move(file)),
      m_nextFree(nextFree),
      m_blockSize(blockSize),
      m_firstBlock(static_cast<uint32_t>((kMemoHeaderSize + blockSize - 1) / blockSize)) {}

std::string MemoFile::Read(uint32_t block) {
    if (block == 0) {
        return {};
    }
    if (block < m_firstBlock || block >= m_nextFree) {
        FailMemoCorrupt(m_file->Path(), "memo block " + std::to_string(block) + " outside the used blocks");
    }
    // The product is computed in 64 bits so large block numbers cannot overflow.
    const uint64_t offset = static_cast<uint64_t>(block) * m_blockSize;
    const uint64_t end = static_cast<uint64_t>(m_nextFree) * m_blockSize;
    const auto readAt = [&](uint64_t at, void* out, size_t n) {
        if (at >= m_windowStart && at + n <= m_windowStart + m_windowLength) {
            std::memcpy(out, m_window.data() + (at - m_windowStart), n);
            return;
        }
        // Reads of 64 KiB or more bypass the window and leave it as it is.
        if (n >= kMemoWindowSize) {
            ReadExactly(*m_file, at, out, n, static_cast<int32_t>(ErrorCode::MemoCorrupt));
            return;
        }
        // Memos read in block order (a scan) get a whole window, others only what they need.
        const bool sequential = m_windowLength != 0 && at >= m_windowStart + m_windowLength &&
                                at < m_windowStart + m_windowLength + kMemoWindowSize;
        m_window.resize(kMemoWindowSize);
        m_windowStart = at;
        // Random reads fetch at least 512 bytes, and every fetch is capped at the end of the used
        // blocks, so the window never holds bytes past them.
        const size_t wanted = sequential ? kMemoWindowSize : std::max<size_t>(n, 512);
        m_windowLength = m_file->Read(at, m_window.data(), static_cast<size_t>(std::min<uint64_t>(wanted, end - at)));
        if (m_windowLength < n) {
            FailMemoCorrupt(m_file->Path(), "memo at block " + std::to_string(block) + " is cut short");
        }
        std::memcpy(out, m_window.data(), n);
    };
    uint8_t blockHeader[kBlockHeaderSize];
    // The block header must lie below the end before its length can be read.
    if (offset + kBlockHeaderSize > end) {
        FailMemoCorrupt(m_file->Path(), "memo at block " + std::to_string(block) + " is cut short");
    }
    // The block header's bytes are checked first, so the length is only taken from bytes that are
    // not lost.
    RequireWhole(block, offset, offset + kBlockHeaderSize);
    readAt(offset, blockHeader, sizeof blockHeader);
    const uint32_t length = LoadBe32(blockHeader + 4);
    // The 64-bit sum cannot overflow even with a length near 4 GiB.
    if (offset + kBlockHeaderSize + length > end) {
        FailMemoCorrupt(m_file->Path(), "memo at block " + std::to_string(block) + " claims " + std::to_string(length) +
                                    " bytes beyond the end of the file");
    }
    RequireWhole(block, offset, offset + kBlockHeaderSize + length);
    // The type word is not checked; only the length is used.
    std::string value(length, '\0');
    if (length != 0) {
        readAt(offset + kBlockHeaderSize, value.data(), length);
    }
    return value;
}

uint32_t MemoFile::Write(std::string_view value) {
    // An empty value is stored as block 0, which Read returns as an empty text.
    if (value.empty()) {
        return 0;
    }
    const uint64_t total = kBlockHeaderSize + value.size();
    const uint64_t blocks = (total + m_blockSize - 1) / m_blockSize;
    // These limits keep the length in 32 bits and the next free block within a 32-bit number.
    if (value.size() > 0xFFFFFFF0u || m_nextFree + blocks > 0xFFFFFFFFu) {
        Fail(ErrorCode::FieldValue, m_file->Path() + ": memo too large");
    }
    const uint32_t block = m_nextFree;
    const uint32_t nextFree = static_cast<uint32_t>(block + blocks);
    // The memo is zero-padded to whole blocks, so the next memo starts on a block boundary.
    std::vector<uint8_t> bytes(static_cast<size_t>(blocks * m_blockSize), 0);
    StoreBe32(bytes.data(), kTextType);
    StoreBe32(bytes.data() + 4, static_cast<uint32_t>(value.size()));
    std::memcpy(bytes.data() + kBlockHeaderSize, value.data(), value.size());
    const uint64_t offset = static_cast<uint64_t>(block) * m_blockSize;
    // The window is dropped, so later reads do not use bytes cached before this write.
    m_windowLength = 0;
    m_unsynced = true;
    // If either write fails, the file is cut back to where the memo began and m_nextFree is
    // unchanged, so the next Write reuses the same block; the original error is rethrown.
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

// Nothing is flushed unless a memo or the lost list was written since the last Sync.
void MemoFile::Sync() {
    if (!m_unsynced) {
        return;
    }
    m_file->Sync();
    m_unsynced = false;
}

}  // namespace xbase
