#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codebase/engine/DataFile.h"
#include "codebase/engine/EntrySorter.h"
#include "codebase/engine/IFileSystem.h"
#include "codebase/engine/Tag.h"

namespace xbase {

// The index file (.x): a compound index of compact B-trees. A tag
// directory (itself a compact tree whose keys are the tag names and whose
// record numbers are the offsets of the tag headers) and one tree per tag.
// Our own marks sit in header bytes other readers leave alone: in the
// directory header the digest of the data file the index belongs to and an
// "open for writing" mark; in each tag header the tag's full name.
struct StoredTagDefinition {
    TagDefinition definition;            // definition.name: the full name when ours, else the stored name
    std::string storedName;  // the name in the directory
    uint32_t headerOffset = 0;
    uint16_t keyLength = 0;
};

struct IndexFileState {
    bool ours = false;   // written by this engine
    bool dirty = false;  // a writer had it open and did not close it
    DataDigest digest;
    uint32_t undoOffset = 0;  // where the undo slot of in-place record writes lies
    // CRC-32 of the bytes before the undo slot, with this mark's bytes as zeros.
    bool hasChecksum = false;
    uint32_t checksum = 0;
};

class CompoundIndexFile {
public:
    // Reads the directory and the tag headers; throws IndexCorrupt.
    static std::vector<StoredTagDefinition> ReadDefinitions(IFile& file, IndexFileState& state);
    // Our mark of a file; ours = false when it has none.
    static IndexFileState ReadState(IFile& file);
    // A tag to write; next gives its entries in key order, false at the end.
    struct TagSource {
        const Tag* tag;
        std::function<bool(std::string& key, uint32_t& recno)> next;
    };
    // Writes a whole index file for the tags, front to back, marked clean;
    // returns its mark, with a checksum when the file is no larger than
    // checksumLimit. headerOffsets receives where each tag's header went.
    static IndexFileState Write(IFile& file, const std::vector<TagSource>& tags, const DataDigest& digest,
                                std::vector<uint32_t>& headerOffsets, const ScratchMaker& scratch,
                                uint64_t checksumLimit);
    // CRC-32 of the bytes before end, with our mark's bytes as zeros.
    static uint32_t ContentChecksum(IFile& file, uint32_t end);
    // Whether the content still has the checksum of the mark (true for a
    // file of ours written before there were checksums).
    static bool ContentIntact(IFile& file, const IndexFileState& state);
    // Rewrites our mark; synced.
    static void WriteState(IFile& file, const IndexFileState& state);
};

}  // namespace xbase
