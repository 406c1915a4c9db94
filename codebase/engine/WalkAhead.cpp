#include "codebase/engine/WalkAhead.h"

#include <algorithm>

#include "codebase/engine/EngineError.h"

namespace xbase {

namespace {

constexpr size_t kWalkAheadFirst = 16;
constexpr size_t kWalkAheadMostEntries = 131072;
// Records held ahead (the other vectors add about a tenth).
constexpr size_t kWalkAheadBytes = 10 * 1024 * 1024;
// Room for batches up to this size comes from the heap.
constexpr size_t kWalkAheadHeapBytes = 64 * 1024;

// Within the data file's read window of the record before.
bool FollowsClosely(uint32_t before, uint32_t recno) {
    return recno > before && recno - before <= 8;
}

bool SamePosition(const TagTree::Position& a, const TagTree::Position& b) {
    return a.page == b.page && a.index == b.index;
}

}  // namespace

bool WalkAhead::Continues(const TagTree& tree, const DataFile& data, const TagTree::Position& from,
                          int direction) const {
    return m_size != 0 && m_version == tree.Version() && m_changes == data.Changes() && m_direction == direction &&
           SamePosition(m_last, from);
}

bool WalkAhead::Step(TagTree& tree, DataFile& data, const TagTree::Position& from, int direction, Entry& entry) {
    const bool continues = Continues(tree, data, from, direction);
    if (continues && m_inFileOrder && m_next == m_positions.size()) {
        // Keys in record order: the data file's own window reads ahead.
        TagTree::Position position = from;
        if (!tree.Advance(position, direction)) {
            Clear();
            return false;
        }
        entry.position = position;
        entry.recno = tree.RecnoAt(position);
        entry.record = nullptr;
        m_inFileOrder = FollowsClosely(m_lastRecno, entry.recno);
        m_lastRecno = entry.recno;
        m_last = position;
        return true;
    }
    if (!continues || m_next == m_positions.size()) {
        try {
            Fill(tree, data, from, direction);
        } catch (...) {
            // Half a batch must not pass for a whole one.
            Clear();
            throw;
        }
        if (m_positions.empty()) {
            Clear();
            return false;
        }
    }
    entry.position = m_positions[m_next];
    entry.recno = m_recnos[m_next];
    entry.record = m_next < m_read ? m_records + m_next * data.RecordLength() : nullptr;
    m_last = entry.position;
    m_lastRecno = entry.recno;
    ++m_next;
    return true;
}

void WalkAhead::Fill(TagTree& tree, DataFile& data, const TagTree::Position& from, int direction) {
    const size_t most = std::clamp<size_t>(kWalkAheadBytes / data.RecordLength(), 1, kWalkAheadMostEntries);
    m_size = Continues(tree, data, from, direction) ? std::min(2 * m_size, most) : std::min(kWalkAheadFirst, most);
    m_positions.clear();
    m_recnos.clear();
    m_next = 0;
    m_read = 0;
    TagTree::Position position = from;
    while (m_positions.size() < m_size && tree.Advance(position, direction)) {
        const uint32_t recno = tree.RecnoAt(position);
        const bool inFile = recno != 0 && recno <= data.RecordCount();
        // An entry beyond the data file ends the batch; alone in it, it
        // reaches the caller unread, and the caller reports the damage.
        if (!inFile && !m_positions.empty()) {
            break;
        }
        m_positions.push_back(position);
        m_recnos.push_back(recno);
        if (!inFile) {
            break;
        }
    }
    // Mostly close successors: the next steps are left to the file's window.
    size_t close = 0;
    for (size_t i = 1; i < m_recnos.size(); ++i) {
        close += FollowsClosely(m_recnos[i - 1], m_recnos[i]);
    }
    m_inFileOrder = direction > 0 && m_recnos.size() >= kWalkAheadFirst && 8 * close >= 7 * (m_recnos.size() - 1);
    const bool outside = !m_recnos.empty() && (m_recnos.back() == 0 || m_recnos.back() > data.RecordCount());
    m_read = m_positions.size() - (outside ? 1 : 0);
    uint8_t* const records = RoomForRecords(m_size * data.RecordLength());
    try {
        data.ReadRecords(m_recnos.data(), m_read, records);
    } catch (const EngineError&) {
        // A damaged or cut record fails the whole batch: each step then
        // reads its own record, so the walk reaches every record before
        // the damaged one and fails on that one, as it would unbatched.
        m_read = 0;
    }
    m_version = tree.Version();
    m_changes = data.Changes();
    m_direction = direction;
    m_last = from;
}

// Room for this batch. Most walks are short: their batches' room comes
// from the heap. A longer walk takes room for the largest batch at once,
// mapped outside the heap, so that however the allocator's thresholds
// stand the doubling batches leave no holes there; its pages cost memory
// only once a batch reaches them, and a larger batch maps nothing anew.
// The walk's end parks the room for the next walk in the process: a
// mapping for each walk (or each larger batch) cost every walk a fault
// for each page it used.
uint8_t* WalkAhead::RoomForRecords(size_t bytes) {
    if (bytes <= kWalkAheadHeapBytes) {
        if (m_heapRecordsBytes < bytes) {
            m_heapRecords = std::make_unique_for_overwrite<uint8_t[]>(kWalkAheadHeapBytes);
            m_heapRecordsBytes = kWalkAheadHeapBytes;
        }
        m_records = m_heapRecords.get();
    } else {
        m_mappedRecords.Reserve(std::max(bytes, kWalkAheadBytes));
        m_records = m_mappedRecords.Data();
    }
    return m_records;
}

void WalkAhead::Clear() {
    m_size = 0;
    m_inFileOrder = false;
    m_next = 0;
    m_read = 0;
    m_positions = {};
    m_recnos = {};
    m_records = nullptr;
    m_heapRecords.reset();
    m_heapRecordsBytes = 0;
    m_mappedRecords.Park();
}

}  // namespace xbase
