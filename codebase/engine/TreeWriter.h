#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "codebase/engine/EntrySorter.h"
#include "codebase/engine/IndexNode.h"
#include "codebase/engine/SequentialFile.h"

namespace xbase {

// Lays out a compact B-tree from entries in key order, front to back from
// a file offset: the leaves full, then each interior level. Memory stays
// within a page per level; a level's entries for the level above pass
// through a scratch file.
class TreeWriter {
public:
    TreeWriter(IFile& file, uint64_t offset, uint16_t keyLength, char pad, ScratchMaker scratch);
    void Add(std::string_view key, uint32_t recno);
    // Writes what is left; returns the root's offset.
    uint32_t Finish();
    // The first byte after the tree's pages.
    uint64_t End() const { return m_pages.Offset(); }

private:
    void WriteLeaf(bool last);
    void AddSeparator(std::string_view key, uint32_t recno, uint32_t child);
    uint32_t PageOffset() const;

    IFile& m_file;
    uint16_t m_keyLength;
    ScratchMaker m_makeScratch;
    SequentialWriter m_pages;
    IndexNode m_leaf;
    uint32_t m_previous = kNoPage;
    std::unique_ptr<IFile> m_level;
    std::unique_ptr<SequentialWriter> m_levelWriter;
    uint64_t m_levelCount = 0;
};

}  // namespace xbase
