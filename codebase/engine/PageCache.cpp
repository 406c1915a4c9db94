#include "codebase/engine/PageCache.h"

#include <algorithm>

#include "codebase/engine/EngineError.h"

namespace xbase {

namespace {

// The directory header and our area: no tree page lies there.
constexpr uint32_t kPageCacheFirstPage = 1024;
// Changed pages gathered before they are written (256 KiB).
constexpr size_t kPagesWrittenTogether = 512;
// Slots kept for reuse: at most what their buffers hold in an eighth of
// the budget (about what a trim lets go; for long keys a number of slots
// alone held several times that beside the cache), and at most a number of
// slots: a slot keeps the largest buffers of every page it held, so the
// more often slots are reused, the more each cached page costs, and the
// fewer pages the budget keeps.
constexpr size_t kSpareShare = 8;
constexpr size_t kSpareSlots = 256;

}  // namespace

PageCache::PageCache(IFile& file, size_t budget, uint32_t end)
    : m_file(file), m_budget(budget), m_end(end), m_fileSize(file.Size()) {}

std::unique_ptr<PageCache::Slot> PageCache::TakeSlot() {
    if (m_spare.empty()) {
        return std::make_unique<Slot>();
    }
    std::unique_ptr<Slot> slot = std::move(m_spare.back());
    m_spare.pop_back();
    m_spareBytes -= slot->node.Cost();
    return slot;
}

void PageCache::KeepSpare(std::unique_ptr<Slot> slot) {
    slot->node.Clear();
    const size_t bytes = slot->node.Cost();
    if (m_spare.size() < kSpareSlots && m_spareBytes + bytes <= m_budget / kSpareShare) {
        slot->changed = false;
        slot->cost = 0;
        m_spareBytes += bytes;
        m_spare.push_back(std::move(slot));
    }
}

IndexNode& PageCache::Load(uint32_t offset, uint16_t keyLength, char pad) {
    const auto it = m_slots.find(offset);
    if (it != m_slots.end()) {
        Slot& slot = *it->second;
        if (slot.node.keyLength != keyLength) {
            Fail(ErrorCode::IndexCorrupt, m_file.Path() + ": page at " + std::to_string(offset) + " belongs to two trees");
        }
        m_recent.splice(m_recent.begin(), m_recent, slot.recent);
        return slot.node;
    }
    auto slot = TakeSlot();
    const auto waiting = m_behind.find(offset);
    if (waiting != m_behind.end()) {
        // Left the cache changed and not written yet: it comes back changed.
        DecodeIndexNode(waiting->second.data(), keyLength, pad, m_file.Path(), offset, slot->node);
        m_behind.erase(waiting);
        slot->changed = true;
        ++m_changed;
    } else {
        if (offset % kIndexPageSize != 0 || offset < kPageCacheFirstPage || offset >= m_end ||
            offset + static_cast<uint64_t>(kIndexPageSize) > m_fileSize) {
            Fail(ErrorCode::IndexCorrupt, m_file.Path() + ": page offset " + std::to_string(offset) + " outside the file");
        }
        uint8_t page[kIndexPageSize];
        ReadExactly(m_file, offset, page, kIndexPageSize, static_cast<int32_t>(ErrorCode::IndexCorrupt));
        ++m_pagesRead;
        DecodeIndexNode(page, keyLength, pad, m_file.Path(), offset, slot->node);
    }
    m_recent.push_front(offset);
    slot->recent = m_recent.begin();
    Account(*slot);
    IndexNode& node = slot->node;
    m_slots.emplace(offset, std::move(slot));
    return node;
}

void PageCache::Prefetch(const std::vector<uint32_t>& offsets, uint16_t keyLength, char pad) {
    std::vector<uint32_t> missing;
    for (const uint32_t offset : offsets) {
        if (offset % kIndexPageSize == 0 && offset >= kPageCacheFirstPage && offset < m_end &&
            offset + static_cast<uint64_t>(kIndexPageSize) <= m_fileSize && !Holds(offset) &&
            std::find(m_free.begin(), m_free.end(), offset) == m_free.end()) {
            missing.push_back(offset);
        }
    }
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    if (missing.size() < 2) {
        return;
    }
    // Neighbouring pages share a read.
    m_prefetched.resize(missing.size() * kIndexPageSize);
    std::vector<iovec> pieces;
    std::vector<platform::ScatteredRead> reads;
    std::vector<size_t> readOf(missing.size());
    pieces.reserve(missing.size());
    for (size_t i = 0; i < missing.size(); ++i) {
        uint8_t* page = m_prefetched.data() + i * kIndexPageSize;
        if (i > 0 && missing[i] == missing[i - 1] + kIndexPageSize) {
            pieces.back().iov_len += kIndexPageSize;
            reads.back().length += kIndexPageSize;
        } else {
            pieces.push_back({page, kIndexPageSize});
            reads.push_back({missing[i], nullptr, 1, kIndexPageSize, 0});
        }
        readOf[i] = reads.size() - 1;
    }
    for (size_t r = 0; r < reads.size(); ++r) {
        reads[r].pieces = &pieces[r];
    }
    m_file.ReadBatch(reads.data(), reads.size());
    for (size_t i = 0; i < missing.size(); ++i) {
        const platform::ScatteredRead& read = reads[readOf[i]];
        if (read.result < static_cast<int64_t>(missing[i] - read.offset + kIndexPageSize)) {
            continue;
        }
        auto slot = TakeSlot();
        try {
            DecodeIndexNode(m_prefetched.data() + i * kIndexPageSize, keyLength, pad, m_file.Path(), missing[i],
                            slot->node);
        } catch (const EngineError&) {
            KeepSpare(std::move(slot));
            continue;
        }
        ++m_pagesRead;
        m_recent.push_front(missing[i]);
        slot->recent = m_recent.begin();
        Account(*slot);
        m_slots.emplace(missing[i], std::move(slot));
    }
}

void PageCache::Account(Slot& slot) {
    m_used -= slot.cost;
    slot.cost = slot.node.Cost() + 64;
    m_used += slot.cost;
}

void PageCache::Touch(uint32_t offset) {
    const auto it = m_slots.find(offset);
    if (it == m_slots.end()) {
        return;
    }
    Slot& slot = *it->second;
    if (!slot.changed) {
        slot.changed = true;
        ++m_changed;
    }
    Account(slot);
}

uint32_t PageCache::Allocate(uint16_t keyLength, char pad, IndexNode*& node) {
    uint32_t offset;
    if (!m_free.empty()) {
        offset = m_free.back();
        m_free.pop_back();
    } else {
        if (m_end > 0xFFFFFFFFu - 2 * kIndexPageSize) {
            Fail(ErrorCode::WriteFile, m_file.Path() + ": index larger than 4 GiB");
        }
        offset = m_end;
        m_end += kIndexPageSize;
    }
    auto slot = TakeSlot();
    slot->node.keyLength = keyLength;
    slot->node.pad = pad;
    slot->changed = true;
    ++m_changed;
    m_recent.push_front(offset);
    slot->recent = m_recent.begin();
    Account(*slot);
    node = &slot->node;
    m_slots[offset] = std::move(slot);
    return offset;
}

void PageCache::Release(uint32_t offset) {
    const auto it = m_slots.find(offset);
    if (it != m_slots.end()) {
        Slot& slot = *it->second;
        m_used -= slot.cost;
        if (slot.changed) {
            --m_changed;
        }
        m_recent.erase(slot.recent);
        KeepSpare(std::move(it->second));
        m_slots.erase(it);
        ++m_generation;
    }
    m_behind.erase(offset);
    m_free.push_back(offset);
}

// The page leaves the cache; a changed one waits to be written.
void PageCache::Evict(uint32_t offset, Slot& slot) {
    if (slot.changed) {
        if (!slot.node.Fits()) {
            Fail(ErrorCode::IndexCorrupt, m_file.Path() + ": page at " + std::to_string(offset) + " overfull");
        }
        EncodeIndexNode(slot.node, m_behind[offset].data());
        slot.changed = false;
        --m_changed;
    }
}

// Writes the waiting pages, each run of neighbours in one write and the
// runs in one batch. The pages leave the list only once all are written: a
// failed batch leaves them waiting for the next attempt.
void PageCache::WriteBehind() {
    if (m_behind.empty()) {
        return;
    }
    std::vector<iovec>& pieces = m_pieces;
    std::vector<platform::GatheredWrite>& writes = m_writes;
    pieces.clear();
    writes.clear();
    pieces.reserve(m_behind.size());
    uint64_t end = 0;
    for (auto& [offset, page] : m_behind) {
        const bool joins = !writes.empty() && offset == writes.back().offset + writes.back().length &&
                           static_cast<size_t>(writes.back().pieceCount) < kPagesWrittenTogether;
        if (!joins) {
            writes.push_back({offset, nullptr, 0, 0, 0});
        }
        pieces.push_back({page.data(), kIndexPageSize});
        ++writes.back().pieceCount;
        writes.back().length += kIndexPageSize;
        end = std::max<uint64_t>(end, offset + static_cast<uint64_t>(kIndexPageSize));
    }
    // The pieces are in place now that no push_back moves them.
    size_t next = 0;
    for (platform::GatheredWrite& write : writes) {
        write.pieces = &pieces[next];
        next += static_cast<size_t>(write.pieceCount);
    }
    m_file.WriteBatch(writes.data(), writes.size());
    m_fileSize = std::max(m_fileSize, end);
    m_behind.clear();
}

void PageCache::Trim() {
    if (m_used <= m_budget) {
        return;
    }
    // Down to seven eighths, so that pages leave in groups.
    const size_t target = m_budget - m_budget / 8;
    while (m_used > target && !m_recent.empty()) {
        const uint32_t offset = m_recent.back();
        const auto it = m_slots.find(offset);
        Evict(offset, *it->second);
        m_used -= it->second->cost;
        m_recent.pop_back();
        KeepSpare(std::move(it->second));
        m_slots.erase(it);
    }
    ++m_generation;
    if (m_behind.size() >= kPagesWrittenTogether) {
        WriteBehind();
    }
}

void PageCache::Flush() {
    for (auto& [offset, slot] : m_slots) {
        Evict(offset, *slot);
    }
    WriteBehind();
}

}  // namespace xbase
