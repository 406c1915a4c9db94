#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codebase/engine/DataFile.h"
#include "codebase/engine/TagTree.h"
#include "platform/MappedBuffer.h"

namespace xbase {

// The entries a walk in a tag's order steps onto next, with their records
// read in one batch (in file order, neighbours together), so that a step
// costs no read of its own. A batch holds while the tree keeps its version
// and the data file its changes; it doubles from batch to batch of one
// walk, up to a fixed memory budget, so a short walk reads little ahead.
// Where the keys follow the record order, the data file's read window
// serves the steps better, and the batches stop.
class WalkAhead {
public:
    struct Entry {
        TagTree::Position position;
        uint32_t recno = 0;
        // Null when the record was not read ahead: the caller reads it.
        const uint8_t* record = nullptr;
    };

    // The entry next to `from` (+1 forward, -1 back); false past the end.
    bool Step(TagTree& tree, DataFile& data, const TagTree::Position& from, int direction, Entry& entry);
    // Gives the memory back; the room of long batches is parked for the
    // next walk in the process.
    void Clear();

private:
    bool Continues(const TagTree& tree, const DataFile& data, const TagTree::Position& from, int direction) const;
    void Fill(TagTree& tree, DataFile& data, const TagTree::Position& from, int direction);
    uint8_t* RoomForRecords(size_t bytes);

    uint64_t m_version = 0;
    uint64_t m_changes = 0;
    int m_direction = 0;
    TagTree::Position m_last;  // the entry handed out last
    size_t m_next = 0;
    size_t m_size = 0;  // entries asked for by the last batch
    size_t m_read = 0;  // entries whose records were read
    // The last batch held records mostly in file order (a tag on a
    // growing number): the next steps read their records one by one
    // through the data file's window, for as long as that order holds.
    bool m_inFileOrder = false;
    uint32_t m_lastRecno = 0;
    std::vector<TagTree::Position> m_positions;
    std::vector<uint32_t> m_recnos;
    uint8_t* m_records = nullptr;  // the batch's records, in one of the two below
    std::unique_ptr<uint8_t[]> m_heapRecords;
    size_t m_heapRecordsBytes = 0;
    platform::MappedBuffer m_mappedRecords;
};

}  // namespace xbase
