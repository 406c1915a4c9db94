#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xbase::test {

// One entry of a tag's leaves, located in the bytes of an index file, for
// tests that change a single key byte or record number.
struct LeafEntry {
    size_t item = 0;    // offset of the packed record number and counts
    size_t key = 0;     // offset of the key bytes stored for the entry
    size_t stored = 0;  // how many key bytes are stored (the rest is shared or padding)
    uint32_t recno = 0;
};

// The entries of the tag with this full name in key order.
std::vector<LeafEntry> LeafEntries(const std::vector<uint8_t>& index, const std::string& tagName);
void SetRecno(std::vector<uint8_t>& index, const LeafEntry& entry, uint32_t recno);
// Makes the file look written before index files had checksums, so that
// damage to it is found only when the tag is used.
void DropChecksum(std::vector<uint8_t>& index);

}  // namespace xbase::test
