#include "codebase/engine/WalkAhead.h"

#include <algorithm>

namespace xbase {

namespace {

constexpr size_t kWalkAheadFirst = 16;
constexpr size_t kWalkAheadMostEntries = 131072;
// Records held ahead (the other vectors add about a tenth).
constexpr size_t kWalkAheadBytes = 10 * 1024 * 1024;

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
    if (!Continues(tree, data, from, direction) || m_next == m_positions.size()) {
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
    entry.record = m_next < m_read ? m_records.get() + m_next * data.RecordLength() : nullptr;
    m_last = entry.position;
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
        // An entry beyond the data file ends the batch; alone in it, the
        // caller meets it with no record and reports the damage.
        if (!inFile && !m_positions.empty()) {
            break;
        }
        m_positions.push_back(position);
        m_recnos.push_back(recno);
        if (!inFile) {
            break;
        }
    }
    const bool outside = !m_recnos.empty() && (m_recnos.back() == 0 || m_recnos.back() > data.RecordCount());
    m_read = m_positions.size() - (outside ? 1 : 0);
    if (!m_records) {
        // Room for the largest batch at once, left as it is: memory is
        // touched (and so taken) only as far as the batches reach.
        m_records = std::make_unique_for_overwrite<uint8_t[]>(most * data.RecordLength());
    }
    data.ReadRecords(m_recnos.data(), m_read, m_records.get());
    m_version = tree.Version();
    m_changes = data.Changes();
    m_direction = direction;
    m_last = from;
}

void WalkAhead::Clear() {
    m_size = 0;
    m_next = 0;
    m_read = 0;
    m_positions = {};
    m_recnos = {};
    m_records.reset();
}

}  // namespace xbase
