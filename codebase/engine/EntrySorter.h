#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "codebase/engine/IFileSystem.h"
#include "codebase/engine/SequentialFile.h"

namespace xbase {

// A fresh file for intermediate bytes, gone when the object goes.
using ScratchMaker = std::function<std::unique_ptr<IFile>()>;

// Sorts a tag's entries (key, record number) within a memory budget: when
// the entries outgrow it, sorted runs go to a scratch file and are merged
// on the way out. Entries leave in key order, then record-number order.
class EntrySorter {
public:
    EntrySorter(uint16_t keyLength, size_t budget, ScratchMaker scratch);
    void Add(std::string_view key, uint32_t recno);
    // Ends the input; Next gives the entries in order from then on.
    void Finish();
    bool Next(std::string& key, uint32_t& recno);
    size_t Runs() const { return m_runs.size(); }

private:
    void SpillRun();
    void SortBuffer();
    const uint8_t* Head(size_t run) const { return m_heads.data() + run * m_width; }
    bool Before(size_t a, size_t b) const;

    size_t m_keyLength;
    size_t m_width;  // key, then the record number big-endian: bytes compare as entries do
    size_t m_capacity;
    ScratchMaker m_makeScratch;
    std::vector<uint8_t> m_buffer;
    std::vector<uint32_t> m_order;
    size_t m_orderPosition = 0;
    std::unique_ptr<IFile> m_scratch;
    uint64_t m_scratchEnd = 0;
    std::vector<std::pair<uint64_t, uint64_t>> m_runs;
    std::vector<std::unique_ptr<SequentialReader>> m_readers;
    std::vector<uint8_t> m_heads;
    std::vector<size_t> m_heap;  // runs with an entry left, smallest head first
    bool m_merging = false;
};

}  // namespace xbase
