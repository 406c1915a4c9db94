#include "codebase/engine/TreeWriter.h"

#include <cstring>
#include <vector>

#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"

namespace xbase {

namespace {

constexpr size_t kTreeWriterInteriorHeader = 12;

}  // namespace

TreeWriter::TreeWriter(IFile& file, uint64_t offset, uint16_t keyLength, char pad, ScratchMaker scratch)
    : m_file(file), m_keyLength(keyLength), m_makeScratch(std::move(scratch)), m_pages(file, offset) {
    m_leaf.keyLength = keyLength;
    m_leaf.pad = pad;
}

uint32_t TreeWriter::PageOffset() const {
    const uint64_t offset = m_pages.Offset();
    if (offset > 0xFFFFFFFFull - 2 * kIndexPageSize) {
        Fail(ErrorCode::WriteFile, m_file.Path() + ": index larger than 4 GiB");
    }
    return static_cast<uint32_t>(offset);
}

void TreeWriter::AddSeparator(std::string_view key, uint32_t recno, uint32_t child) {
    if (!m_levelWriter) {
        m_level = m_makeScratch();
        m_levelWriter = std::make_unique<SequentialWriter>(*m_level, 0);
    }
    uint8_t numbers[8];
    StoreBe32(numbers, recno);
    StoreBe32(numbers + 4, child);
    m_levelWriter->Write(key.data(), m_keyLength);
    m_levelWriter->Write(numbers, sizeof numbers);
    ++m_levelCount;
}

void TreeWriter::WriteLeaf(bool last) {
    const uint32_t offset = PageOffset();
    m_leaf.left = m_previous;
    m_leaf.right = last ? kNoPage : offset + static_cast<uint32_t>(kIndexPageSize);
    m_leaf.root = last && m_previous == kNoPage;
    uint8_t page[kIndexPageSize];
    EncodeIndexNode(m_leaf, page);
    m_pages.Write(page, sizeof page);
    if (m_leaf.Count() != 0 && !m_leaf.root) {
        AddSeparator(m_leaf.Key(m_leaf.Count() - 1), m_leaf.recnos.back(), offset);
    }
    m_previous = offset;
    m_leaf.keys.clear();
    m_leaf.recnos.clear();
    m_leaf.encodedKnown = false;
}

void TreeWriter::Add(std::string_view key, uint32_t recno) {
    m_leaf.Insert(m_leaf.Count(), key, recno);
    if (m_leaf.Fits()) {
        return;
    }
    m_leaf.Erase(m_leaf.Count() - 1);
    WriteLeaf(false);
    m_leaf.Insert(0, key, recno);
}

uint32_t TreeWriter::Finish() {
    const uint32_t lastLeaf = PageOffset();
    WriteLeaf(true);
    if (m_levelCount == 0) {
        m_pages.Flush();
        return lastLeaf;
    }
    // Each level's entries hold the last key of their child.
    const size_t perNode = (kIndexPageSize - kTreeWriterInteriorHeader) / (m_keyLength + 8u);
    const size_t width = m_keyLength + 8u;
    while (true) {
        m_levelWriter->Flush();
        const std::unique_ptr<IFile> level = std::move(m_level);
        const uint64_t count = m_levelCount;
        const uint64_t levelBytes = m_levelWriter->Offset();
        m_levelWriter.reset();
        m_levelCount = 0;
        SequentialReader reader(*level, 0, levelBytes);
        const uint64_t nodes = (count + perNode - 1) / perNode;
        std::vector<uint8_t> entry(width);
        uint32_t previous = kNoPage;
        uint32_t rootOffset = kNoPage;
        for (uint64_t node = 0; node < nodes; ++node) {
            const uint32_t offset = PageOffset();
            const size_t n = static_cast<size_t>(std::min<uint64_t>(perNode, count - node * perNode));
            uint8_t page[kIndexPageSize] = {};
            StoreLe16(page, nodes == 1 ? 1 : 0);
            StoreLe16(page + 2, static_cast<uint16_t>(n));
            StoreLe32(page + 4, previous);
            StoreLe32(page + 8, node + 1 == nodes ? kNoPage : offset + static_cast<uint32_t>(kIndexPageSize));
            for (size_t j = 0; j < n; ++j) {
                if (!reader.Read(entry.data(), width)) {
                    Fail(ErrorCode::ReadFile, m_file.Path() + ": a level of the tree being written ends early");
                }
                std::memcpy(page + kTreeWriterInteriorHeader + j * width, entry.data(), width);
            }
            m_pages.Write(page, sizeof page);
            if (nodes == 1) {
                rootOffset = offset;
            } else {
                AddSeparator(std::string_view(reinterpret_cast<const char*>(entry.data()), m_keyLength),
                             LoadBe32(entry.data() + m_keyLength), offset);
            }
            previous = offset;
        }
        if (nodes == 1) {
            m_pages.Flush();
            return rootOffset;
        }
    }
}

}  // namespace xbase
