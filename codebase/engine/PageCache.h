#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "codebase/engine/IFileSystem.h"
#include "codebase/engine/IndexNode.h"

namespace xbase {

// The decoded pages of one index file within a budget of memory. Pages are
// read when first used. Changed pages that leave the cache wait, encoded,
// until enough of them gather to be written in offset order, neighbours in
// one write; Flush writes them all. Nodes handed out stay valid until the
// next Trim (or Release of that page), so one tree operation can hold its
// whole path; Generation() tells whether any node may have gone since.
class PageCache {
public:
    // end: the first byte after the index's pages, where new pages go.
    PageCache(IFile& file, size_t budget, uint32_t end);

    IFile& File() { return m_file; }
    // The node of a page; throws IndexCorrupt for a page outside the file,
    // in the header area, or read with another key length than before.
    IndexNode& Load(uint32_t offset, uint16_t keyLength, char pad);
    // Whether the page is in the cache (or waits to be written).
    bool Holds(uint32_t offset) const { return m_slots.count(offset) != 0 || m_behind.count(offset) != 0; }
    // Reads the pages not in the cache together and keeps them, as Load
    // would; a page that fails is left for Load to report.
    void Prefetch(const std::vector<uint32_t>& offsets, uint16_t keyLength, char pad);
    // The node changed: it is written back, and its size is counted again.
    void Touch(uint32_t offset);
    // A new empty page, changed, for a tree of this key length.
    uint32_t Allocate(uint16_t keyLength, char pad, IndexNode*& node);
    // The page is no longer part of any tree; it is reused by Allocate.
    void Release(uint32_t offset);
    // Leaves the budget, writing back changed pages that leave.
    void Trim();
    // Writes every changed page (not synced).
    void Flush();
    bool HasChanges() const { return m_changed != 0 || !m_behind.empty(); }
    // Moves on whenever a node leaves the cache.
    uint64_t Generation() const { return m_generation; }
    // The first byte after the pages (grows with Allocate).
    uint32_t End() const { return m_end; }
    size_t Budget() const { return m_budget; }
    size_t PagesRead() const { return m_pagesRead; }

private:
    struct Slot {
        IndexNode node;
        bool changed = false;
        size_t cost = 0;
        std::list<uint32_t>::iterator recent;
    };
    void Evict(uint32_t offset, Slot& slot);
    // A slot for a page: one that left the cache, or a new one.
    std::unique_ptr<Slot> TakeSlot();
    void KeepSpare(std::unique_ptr<Slot> slot);
    void WriteBehind();
    void Account(Slot& slot);

    IFile& m_file;
    size_t m_budget;
    uint32_t m_end;
    uint64_t m_fileSize;
    std::unordered_map<uint32_t, std::unique_ptr<Slot>> m_slots;
    std::list<uint32_t> m_recent;  // most recent first
    std::vector<uint32_t> m_free;
    // Slots of pages that left, with their buffers: a page read into one
    // costs no allocation.
    std::vector<std::unique_ptr<Slot>> m_spare;
    size_t m_spareBytes = 0;  // what the spare slots' buffers hold
    // Changed pages that left the cache, encoded, by offset.
    std::map<uint32_t, std::array<uint8_t, kIndexPageSize>> m_behind;
    // One batch of writes and their pages, kept from batch to batch.
    std::vector<iovec> m_pieces;
    std::vector<platform::GatheredWrite> m_writes;
    std::vector<uint8_t> m_prefetched;  // Prefetch's pages, kept from read to read
    uint64_t m_generation = 0;
    size_t m_used = 0;
    size_t m_changed = 0;
    size_t m_pagesRead = 0;
};

}  // namespace xbase
