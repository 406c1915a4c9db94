/*
 * Locates a tag's leaf entries in an index file's raw bytes and rewrites one record number in
 * place, for tests that damage an index precisely. LeafEntries finds the tag by a marker holding
 * its name, descends to a leaf and then follows the chain of leaves; SetRecno writes back into one
 * entry that LeafEntries returned.
 */
#include "IndexBytes.h"

#include <algorithm>
#include <stdexcept>

#include "codebase/engine/ByteOrder.h"

namespace xbase::test {

namespace {

constexpr size_t kPage = 512;
constexpr uint32_t kNone = 0xFFFFFFFFu;

}  // namespace

std::vector<LeafEntry> LeafEntries(const std::vector<uint8_t>& index, const std::string& tagName) {
    std::string mark = "QXT1";
    mark.push_back(static_cast<char>(tagName.size()));
    mark += tagName;
    // The first match of a fixed four-byte prefix, one length byte and the name is taken, and the
    // tag header starts 16 bytes before it.
    const auto found = std::search(index.begin(), index.end(), mark.begin(), mark.end());
    if (found == index.end()) {
        throw std::runtime_error("no tag " + tagName + " in the index");
    }
    const uint8_t* header = &*found - 16;
    const uint16_t keyLength = LoadLe16(header + 12);
    size_t page = LoadLe32(header);
    // Descends until the first 16-bit word of a page has bit 2 set.
    while ((LoadLe16(index.data() + page) & 2) == 0) {
        page = LoadBe32(index.data() + page + 12 + keyLength + 4);
    }
    std::vector<LeafEntry> entries;
    while (page != kNone) {
        const uint8_t* p = index.data() + page;
        const uint16_t n = LoadLe16(p + 2);
        const uint32_t recnoMask = LoadLe32(p + 14);
        const int recnoBits = p[20];
        const int dupBits = p[21];
        const int holding = p[23];
        // Keys fill a page from its end downwards: with keyLength 36, dup 30 and trail 2, an entry
        // stores 4 bytes at offset 508, and the next key lies below it.
        size_t keyPosition = kPage;
        for (size_t i = 0; i < n; ++i) {
            uint64_t item = 0;
            for (int b = 0; b < holding; ++b) {
                item |= static_cast<uint64_t>(p[24 + i * holding + static_cast<size_t>(b)]) << (8 * b);
            }
            // Above the record-number bits lie dupBits of duplicate count, then p[22] bits of
            // trailing count.
            const size_t dup = static_cast<size_t>((item >> recnoBits) & ((1u << dupBits) - 1));
            const size_t trail = static_cast<size_t>((item >> (recnoBits + dupBits)) & ((1u << p[22]) - 1));
            const size_t stored = keyLength - dup - trail;
            keyPosition -= stored;
            entries.push_back({page + 24 + i * holding, page + keyPosition, stored,
                               static_cast<uint32_t>(item & recnoMask)});
        }
        // The leaf chain ends at kNone.
        page = LoadLe32(p + 8);
    }
    return entries;
}

void SetRecno(std::vector<uint8_t>& index, const LeafEntry& entry, uint32_t recno) {
    // Example: an item at offset 1560 lies in the page at 1536.
    const size_t page = entry.item / kPage * kPage;  // pages are aligned
    const uint32_t mask = LoadLe32(index.data() + page + 14);
    uint32_t low = LoadLe32(index.data() + entry.item);
    // The count bits above the mask are kept, so only the record-number bits change.
    low = (low & ~mask) | (recno & mask);
    // The packed entry may be shorter than 4 bytes; only its own bytes change.
    const int holding = index[page + 23];
    for (int b = 0; b < std::min(holding, 4); ++b) {
        index[entry.item + static_cast<size_t>(b)] = static_cast<uint8_t>(low >> (8 * b));
    }
}

void DropChecksum(std::vector<uint8_t>& index) {
    index.at(16 + 5) = 0;
}

}  // namespace xbase::test
