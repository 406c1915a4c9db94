#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codebase/engine/IFileSystem.h"

namespace xbase {

// The memo file (.e): a 512-byte header (next free block and block size,
// big-endian) and blocks; a memo starts at a block with a type word and a
// length word (big-endian) before its bytes. The file is always a whole
// number of blocks. New memos go to new blocks at the end and the header
// is advanced after them, so an interrupted write never touches a memo a
// record already refers to.
class MemoFile {
public:
    static constexpr uint16_t kDefaultBlockSize = 64;

    static void WriteEmpty(IFile& file, uint16_t blockSize = kDefaultBlockSize);
    // Checks the header; a writable open cuts blocks past the next free
    // block (an unfinished write). A file that ends before its next free
    // block lost the bytes in between: a memo that reaches into them fails
    // to read instead of reading as zeros. A writable open records them as
    // lost in the header and sets the next free block back to just after
    // the highest block a record refers to (highestReferenced, asked only
    // then), or to the end of the file when that is further.
    static std::unique_ptr<MemoFile> Open(std::unique_ptr<IFile> file, bool writable,
                                          const std::function<uint32_t()>& highestReferenced = {});

    // Block 0 means no memo ("").
    std::string Read(uint32_t block);
    // Returns the first block of the stored copy; "" gives 0.
    uint32_t Write(std::string_view value);
    // Makes the file durable; nothing when nothing was written since.
    void Sync();
    uint16_t BlockSize() const { return m_blockSize; }
    uint32_t NextFreeBlock() const { return m_nextFree; }
    const std::string& Repairs() const { return m_repairs; }

    // Byte ranges [from, to) the file lost when it was cut short.
    struct LostBytes {
        uint64_t from;
        uint64_t to;
    };
    const std::vector<LostBytes>& Lost() const { return m_lost; }

private:
    MemoFile(std::unique_ptr<IFile> file, uint32_t nextFree, uint16_t blockSize);
    void ReadLost(const uint8_t* header);
    void AddLost(uint64_t from, uint64_t to);
    void WriteLost();
    void RequireWhole(uint32_t block, uint64_t from, uint64_t to) const;

    std::unique_ptr<IFile> m_file;
    uint32_t m_nextFree;
    uint16_t m_blockSize;
    uint32_t m_firstBlock;
    std::string m_repairs;
    std::vector<LostBytes> m_lost;
    std::vector<uint8_t> m_window;
    uint64_t m_windowStart = 0;
    size_t m_windowLength = 0;
    // A writer's first Sync reaches the disk, whatever an earlier open left.
    bool m_unsynced = true;
};

}  // namespace xbase
