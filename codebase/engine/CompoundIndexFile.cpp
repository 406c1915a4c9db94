#include "codebase/engine/CompoundIndexFile.h"

#include <algorithm>
#include <cstring>

#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"
#include "codebase/engine/TreeWriter.h"
#include "core/logging/Crc.h"

namespace xbase {

namespace {

constexpr size_t kPageSize = 512;
constexpr size_t kIndexHeaderSize = 1024;
constexpr size_t kLeafHeader = 24;
constexpr size_t kInteriorHeader = 12;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint16_t kDirectoryKeyLength = 10;
constexpr uint8_t kCompact = 0x20;
constexpr uint8_t kCompound = 0x40;
constexpr uint8_t kUniqueOption = 0x01;
constexpr uint8_t kForOption = 0x08;
constexpr char kDirectoryMagic[4] = {'Q', 'X', 'D', '1'};
constexpr char kTagMagic[4] = {'Q', 'X', 'T', '1'};
constexpr size_t kMaxFullName = 64;
// Our mark in the directory header.
constexpr size_t kStateOffset = 16;
constexpr size_t kStateSize = 40;

enum : uint16_t { kIndexNode = 0, kRootNode = 1, kLeafNode = 2 };

[[noreturn]] void FailIndexCorrupt(const std::string& path, const std::string& what) {
    Fail(ErrorCode::IndexCorrupt, path + ": " + what);
}

int BitsFor(uint64_t value) {
    int bits = 1;
    while (bits < 64 && (value >> bits) != 0) {
        ++bits;
    }
    return bits;
}

struct TreeEntry {
    std::string_view key;
    uint32_t recno;
};

// Lays out a tree's pages from firstOffset on, leaves first. Returns the
// root's offset.
uint32_t BuildTree(const std::vector<TreeEntry>& entries, uint16_t keyLength, char pad, uint32_t firstOffset,
                   std::vector<uint8_t>& out) {
    uint32_t maxRecno = 1;
    for (const TreeEntry& e : entries) {
        maxRecno = std::max(maxRecno, e.recno);
    }
    const int countBits = BitsFor(keyLength);
    int recnoBits = BitsFor(maxRecno);
    const int holding = (recnoBits + 2 * countBits + 7) / 8;
    recnoBits = std::min(32, holding * 8 - 2 * countBits);
    const uint64_t recnoMask = recnoBits == 32 ? 0xFFFFFFFFull : (1ull << recnoBits) - 1;
    const uint8_t countMask = static_cast<uint8_t>((1u << countBits) - 1);

    struct Child {
        std::string key;
        uint32_t recno;
        uint32_t offset;
    };
    std::vector<Child> level;
    const size_t base = out.size();
    auto pageAt = [&](size_t index) { return out.data() + base + index * kPageSize; };
    auto offsetOf = [&](size_t index) { return static_cast<uint32_t>(firstOffset + index * kPageSize); };

    size_t pages = 0;
    auto newPage = [&]() {
        out.resize(out.size() + kPageSize, 0);
        return pages++;
    };

    // Leaves.
    size_t page = newPage();
    size_t count = 0;
    size_t keyPosition = kPageSize;
    std::string_view previous;
    auto startLeaf = [&](size_t index) {
        uint8_t* p = pageAt(index);
        StoreLe16(p, kLeafNode);
        StoreLe32(p + 4, kNone);
        StoreLe32(p + 8, kNone);
        StoreLe32(p + 14, static_cast<uint32_t>(recnoMask));
        p[18] = countMask;
        p[19] = countMask;
        p[20] = static_cast<uint8_t>(recnoBits);
        p[21] = static_cast<uint8_t>(countBits);
        p[22] = static_cast<uint8_t>(countBits);
        p[23] = static_cast<uint8_t>(holding);
    };
    auto finishLeaf = [&](size_t index) {
        uint8_t* p = pageAt(index);
        StoreLe16(p + 2, static_cast<uint16_t>(count));
        StoreLe16(p + 12, static_cast<uint16_t>(keyPosition - (kLeafHeader + count * holding)));
    };
    startLeaf(page);
    for (size_t i = 0; i < entries.size(); ++i) {
        const TreeEntry& e = entries[i];
        size_t trail = 0;
        while (trail < keyLength && e.key[keyLength - 1 - trail] == pad) {
            ++trail;
        }
        size_t dup = 0;
        if (count > 0) {
            while (dup < keyLength && previous[dup] == e.key[dup]) {
                ++dup;
            }
            dup = std::min(dup, keyLength - trail);
        }
        size_t stored = keyLength - dup - trail;
        if (kLeafHeader + (count + 1) * holding + stored > keyPosition) {
            finishLeaf(page);
            level.push_back({std::string(previous), entries[i - 1].recno, offsetOf(page)});
            const size_t next = newPage();
            startLeaf(next);
            StoreLe32(pageAt(page) + 8, offsetOf(next));
            StoreLe32(pageAt(next) + 4, offsetOf(page));
            page = next;
            count = 0;
            keyPosition = kPageSize;
            dup = 0;
            stored = keyLength - trail;
        }
        uint8_t* p = pageAt(page);
        keyPosition -= stored;
        std::memcpy(p + keyPosition, e.key.data() + dup, stored);
        const uint64_t item = (e.recno & recnoMask) | (static_cast<uint64_t>(dup) << recnoBits) |
                              (static_cast<uint64_t>(trail) << (recnoBits + countBits));
        for (int b = 0; b < holding; ++b) {
            p[kLeafHeader + count * holding + b] = static_cast<uint8_t>(item >> (8 * b));
        }
        ++count;
        previous = e.key;
    }
    finishLeaf(page);
    if (level.empty()) {
        StoreLe16(pageAt(page), kLeafNode | kRootNode);
        return offsetOf(page);
    }
    level.push_back({std::string(previous), entries.back().recno, offsetOf(page)});

    // Interior levels, each entry the last key of its child.
    const size_t perNode = (kPageSize - kInteriorHeader) / (keyLength + 8u);
    while (true) {
        std::vector<Child> parents;
        size_t previousNode = SIZE_MAX;
        for (size_t start = 0; start < level.size(); start += perNode) {
            const size_t node = newPage();
            uint8_t* p = pageAt(node);
            const size_t n = std::min(perNode, level.size() - start);
            StoreLe16(p, kIndexNode);
            StoreLe16(p + 2, static_cast<uint16_t>(n));
            StoreLe32(p + 4, previousNode == SIZE_MAX ? kNone : offsetOf(previousNode));
            StoreLe32(p + 8, kNone);
            if (previousNode != SIZE_MAX) {
                StoreLe32(pageAt(previousNode) + 8, offsetOf(node));
            }
            for (size_t j = 0; j < n; ++j) {
                const Child& child = level[start + j];
                uint8_t* entry = p + kInteriorHeader + j * (keyLength + 8u);
                std::memcpy(entry, child.key.data(), keyLength);
                StoreBe32(entry + keyLength, child.recno);
                StoreBe32(entry + keyLength + 4, child.offset);
            }
            parents.push_back({level[start + n - 1].key, level[start + n - 1].recno, offsetOf(node)});
            previousNode = node;
        }
        if (parents.size() == 1) {
            StoreLe16(pageAt(previousNode), kRootNode);
            return parents[0].offset;
        }
        level = std::move(parents);
    }
}

void WriteHeader(uint8_t* h, uint32_t root, uint16_t keyLength, uint8_t options, bool descending,
                 const std::string& key, const std::string& filter) {
    StoreLe32(h, root);
    StoreLe32(h + 4, kNone);
    StoreLe16(h + 12, keyLength);
    h[14] = options;
    h[15] = 1;
    StoreLe16(h + 502, descending ? 1 : 0);
    StoreLe16(h + 504, static_cast<uint16_t>(key.size() + 1 + filter.size() + 1));
    StoreLe16(h + 506, static_cast<uint16_t>(filter.size() + 1));
    StoreLe16(h + 510, static_cast<uint16_t>(key.size() + 1));
    std::memcpy(h + 512, key.data(), key.size());
    std::memcpy(h + 512 + key.size() + 1, filter.data(), filter.size());
}

struct Header {
    uint32_t root = 0;
    uint16_t keyLength = 0;
    uint8_t options = 0;
    bool descending = false;
    std::string key;
    std::string filter;
    uint8_t bytes[kIndexHeaderSize];
};

Header ReadHeader(IFile& file, uint64_t offset, uint64_t size) {
    Header header;
    if (offset % kPageSize != 0 || offset + kIndexHeaderSize > size) {
        FailIndexCorrupt(file.Path(), "tag header at " + std::to_string(offset) + " outside the file");
    }
    ReadExactly(file, offset, header.bytes, kIndexHeaderSize, static_cast<int32_t>(ErrorCode::IndexCorrupt));
    const uint8_t* h = header.bytes;
    header.root = LoadLe32(h);
    header.keyLength = LoadLe16(h + 12);
    header.options = h[14];
    header.descending = LoadLe16(h + 502) != 0;
    if (header.keyLength == 0 || header.keyLength > 240) {
        FailIndexCorrupt(file.Path(), "key length " + std::to_string(header.keyLength) + " at " + std::to_string(offset));
    }
    const char* pool = reinterpret_cast<const char*>(h + 512);
    const size_t keyEnd = strnlen(pool, 512);
    if (keyEnd >= 511) {
        FailIndexCorrupt(file.Path(), "unterminated key expression at " + std::to_string(offset));
    }
    header.key.assign(pool, keyEnd);
    const size_t filterEnd = strnlen(pool + keyEnd + 1, 512 - keyEnd - 1);
    if (keyEnd + 1 + filterEnd >= 512) {
        FailIndexCorrupt(file.Path(), "unterminated filter expression at " + std::to_string(offset));
    }
    header.filter.assign(pool + keyEnd + 1, filterEnd);
    return header;
}

void WalkTree(IFile& file, uint32_t root, uint16_t keyLength, char pad,
              const std::function<void(const std::string&, uint32_t)>& visit) {
    const uint64_t size = file.Size();
    const uint64_t maxPages = size / kPageSize + 1;
    uint8_t page[kPageSize];
    auto load = [&](uint32_t offset) {
        if (offset % kPageSize != 0 || offset + static_cast<uint64_t>(kPageSize) > size) {
            FailIndexCorrupt(file.Path(), "page offset " + std::to_string(offset) + " outside the file");
        }
        ReadExactly(file, offset, page, kPageSize, static_cast<int32_t>(ErrorCode::IndexCorrupt));
    };
    uint32_t offset = root;
    for (int depth = 0;; ++depth) {
        if (depth > 32) {
            FailIndexCorrupt(file.Path(), "tree deeper than 32 levels");
        }
        load(offset);
        const uint16_t attributes = LoadLe16(page);
        if (attributes & kLeafNode) {
            break;
        }
        const uint16_t n = LoadLe16(page + 2);
        if (n == 0 || kInteriorHeader + n * (keyLength + 8u) > kPageSize) {
            FailIndexCorrupt(file.Path(), "interior page at " + std::to_string(offset) + " has a bad entry count");
        }
        offset = LoadBe32(page + kInteriorHeader + keyLength + 4);
    }
    std::string key(keyLength, pad);
    std::string previous;
    uint32_t previousRecno = 0;
    bool first = true;
    for (uint64_t visited = 0;; ++visited) {
        if (visited > maxPages) {
            FailIndexCorrupt(file.Path(), "leaf chain loops");
        }
        if (!(LoadLe16(page) & kLeafNode)) {
            FailIndexCorrupt(file.Path(), "leaf chain reaches a non-leaf page at " + std::to_string(offset));
        }
        const uint16_t n = LoadLe16(page + 2);
        const uint32_t recnoMask = LoadLe32(page + 14);
        const int recnoBits = page[20];
        const int dupBits = page[21];
        const int trailBits = page[22];
        const int holding = page[23];
        if (holding < 1 || holding > 8 || recnoBits > 32 || recnoBits + dupBits + trailBits > holding * 8 ||
            kLeafHeader + static_cast<size_t>(n) * holding > kPageSize) {
            FailIndexCorrupt(file.Path(), "leaf page at " + std::to_string(offset) + " has a bad layout");
        }
        const uint64_t dupMask = (1ull << dupBits) - 1;
        const uint64_t trailMask = (1ull << trailBits) - 1;
        size_t keyPosition = kPageSize;
        for (uint16_t i = 0; i < n; ++i) {
            uint64_t item = 0;
            for (int b = 0; b < holding; ++b) {
                item |= static_cast<uint64_t>(page[kLeafHeader + i * holding + b]) << (8 * b);
            }
            const uint32_t recno = static_cast<uint32_t>(item & recnoMask);
            const size_t dup = static_cast<size_t>((item >> recnoBits) & dupMask);
            const size_t trail = static_cast<size_t>((item >> (recnoBits + dupBits)) & trailMask);
            if (dup + trail > keyLength || (i == 0 && dup != 0)) {
                FailIndexCorrupt(file.Path(), "leaf page at " + std::to_string(offset) + " has a bad key entry");
            }
            const size_t stored = keyLength - dup - trail;
            if (keyPosition < kLeafHeader + static_cast<size_t>(n) * holding + stored) {
                FailIndexCorrupt(file.Path(), "leaf page at " + std::to_string(offset) + " has overlapping keys");
            }
            keyPosition -= stored;
            std::memcpy(key.data() + dup, page + keyPosition, stored);
            std::fill(key.begin() + static_cast<std::ptrdiff_t>(keyLength - trail), key.end(), pad);
            if (!first) {
                const int c = previous.compare(key);
                if (c > 0 || (c == 0 && previousRecno >= recno)) {
                    FailIndexCorrupt(file.Path(), "keys out of order in the leaf page at " + std::to_string(offset));
                }
            }
            visit(key, recno);
            previous = key;
            previousRecno = recno;
            first = false;
        }
        const uint32_t right = LoadLe32(page + 8);
        if (right == kNone) {
            break;
        }
        offset = right;
        load(offset);
    }
}

}  // namespace

std::vector<StoredTagDefinition> CompoundIndexFile::ReadDefinitions(IFile& file, IndexFileState& state) {
    const uint64_t size = file.Size();
    const Header directory = ReadHeader(file, 0, size);
    state = ReadState(file);
    std::vector<std::pair<std::string, uint32_t>> names;
    WalkTree(file, directory.root, directory.keyLength, ' ',
             [&](const std::string& key, uint32_t recno) { names.emplace_back(key, recno); });
    std::vector<StoredTagDefinition> tags;
    for (auto& [name, offset] : names) {
        const Header header = ReadHeader(file, offset, size);
        StoredTagDefinition tag;
        tag.storedName = name.substr(0, name.find_last_not_of(' ') + 1);
        tag.headerOffset = offset;
        tag.keyLength = header.keyLength;
        tag.definition.name = tag.storedName;
        if (state.ours && std::memcmp(header.bytes + 16, kTagMagic, 4) == 0) {
            const size_t length = std::min<size_t>(header.bytes[20], kMaxFullName);
            tag.definition.name.assign(reinterpret_cast<const char*>(header.bytes + 21), length);
        }
        tag.definition.expression = header.key;
        tag.definition.filter = header.filter;
        tag.definition.unique = (header.options & kUniqueOption) != 0;
        tag.definition.descending = header.descending;
        tags.push_back(std::move(tag));
    }
    return tags;
}

IndexFileState CompoundIndexFile::Write(IFile& file, const std::vector<TagSource>& tags, const DataDigest& digest,
                                        std::vector<uint32_t>& headerOffsets, const ScratchMaker& scratch,
                                        uint64_t checksumLimit) {
    // Directory entries in name order; the offsets follow from the sizes.
    std::vector<size_t> byName(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        byName[i] = i;
    }
    std::sort(byName.begin(), byName.end(),
              [&](size_t a, size_t b) { return tags[a].tag->StoredName() < tags[b].tag->StoredName(); });
    headerOffsets.assign(tags.size(), 0);
    std::vector<std::string> names;
    for (size_t index : byName) {
        std::string name = tags[index].tag->StoredName();
        name.resize(kDirectoryKeyLength, ' ');
        names.push_back(std::move(name));
    }
    auto directoryEntries = [&](const std::vector<uint32_t>& offsets) {
        std::vector<TreeEntry> entries;
        for (size_t i = 0; i < names.size(); ++i) {
            entries.push_back({names[i], offsets[i]});
        }
        return entries;
    };
    std::vector<uint8_t> directoryPages;
    BuildTree(directoryEntries(std::vector<uint32_t>(names.size(), kNone)), kDirectoryKeyLength, ' ', kIndexHeaderSize,
              directoryPages);

    // Each tag: its header, then its pages laid out as the entries come.
    uint64_t end = kIndexHeaderSize + directoryPages.size();
    std::vector<uint32_t> offsets;
    std::string key;
    for (size_t index : byName) {
        const Tag* tag = tags[index].tag;
        if (end + kIndexHeaderSize > 0xFFFFFE00u) {
            Fail(ErrorCode::WriteFile, file.Path() + ": index larger than 4 GiB");
        }
        const uint32_t headerOffset = static_cast<uint32_t>(end);
        offsets.push_back(headerOffset);
        headerOffsets[index] = headerOffset;
        // Stored ascending also for descending tags: the header flag sets the walk direction.
        TreeWriter tree(file, headerOffset + kIndexHeaderSize, tag->KeyLength(), tag->PadByte(), scratch);
        uint32_t recno = 0;
        while (tags[index].next(key, recno)) {
            tree.Add(key, recno);
        }
        const uint32_t root = tree.Finish();
        end = tree.End();
        std::vector<uint8_t> header(kIndexHeaderSize, 0);
        uint8_t* h = header.data();
        const TagDefinition& definition = tag->Definition();
        uint8_t options = kCompact | kCompound;
        if (definition.unique) {
            options |= kUniqueOption;
        }
        if (!definition.filter.empty()) {
            options |= kForOption;
        }
        if (definition.expression.size() + definition.filter.size() + 2 > 512) {
            Fail(ErrorCode::BadExpression, "expressions of tag " + definition.name + " longer than 510 characters");
        }
        WriteHeader(h, root, tag->KeyLength(), options, definition.descending, definition.expression, definition.filter);
        std::memcpy(h + 16, kTagMagic, 4);
        const size_t nameLength = std::min(definition.name.size(), kMaxFullName);
        h[20] = static_cast<uint8_t>(nameLength);
        std::memcpy(h + 21, definition.name.data(), nameLength);
        file.Write(headerOffset, header.data(), header.size());
    }
    directoryPages.clear();
    const uint32_t directoryRoot =
        BuildTree(directoryEntries(offsets), kDirectoryKeyLength, ' ', kIndexHeaderSize, directoryPages);
    std::vector<uint8_t> head(kIndexHeaderSize, 0);
    WriteHeader(head.data(), directoryRoot, kDirectoryKeyLength, kCompact | kCompound, false, "", "");
    head.insert(head.end(), directoryPages.begin(), directoryPages.end());
    file.Write(0, head.data(), head.size());
    file.Truncate(end);
    IndexFileState state;
    state.ours = true;
    state.digest = digest;
    state.undoOffset = static_cast<uint32_t>(end);
    // The mark's bytes are still zeros here, as the check reads them.
    state.hasChecksum = end <= checksumLimit;
    state.checksum = state.hasChecksum ? ContentChecksum(file, state.undoOffset) : 0;
    WriteState(file, state);
    return state;
}

uint32_t CompoundIndexFile::ContentChecksum(IFile& file, uint32_t end) {
    Crc32 crc;
    std::vector<uint8_t> chunk(64 * 1024);
    for (uint64_t at = 0; at < end;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), end - at));
        ReadExactly(file, at, chunk.data(), n, static_cast<int32_t>(ErrorCode::IndexCorrupt));
        if (at == 0) {
            std::fill_n(chunk.begin() + kStateOffset, kStateSize, 0);
        }
        crc.process_bytes(chunk.data(), n);
        at += n;
    }
    return crc.checksum();
}

bool CompoundIndexFile::ContentIntact(IFile& file, const IndexFileState& state) {
    if (!state.hasChecksum) {
        return true;
    }
    if (state.undoOffset < kStateOffset + kStateSize || file.Size() < state.undoOffset) {
        return false;
    }
    return ContentChecksum(file, state.undoOffset) == state.checksum;
}

IndexFileState CompoundIndexFile::ReadState(IFile& file) {
    IndexFileState state;
    uint8_t d[kStateSize] = {};
    if (file.Read(kStateOffset, d, sizeof d) != sizeof d || std::memcmp(d, kDirectoryMagic, 4) != 0) {
        return state;
    }
    state.ours = true;
    state.dirty = d[4] != 0;
    state.hasChecksum = d[5] != 0;
    state.checksum = LoadLe32(d + 36);
    state.digest.recordCount = LoadLe32(d + 8);
    state.digest.headerCrc = LoadLe32(d + 12);
    state.digest.fileSize = LoadLe64(d + 16);
    state.digest.modificationTime = static_cast<int64_t>(LoadLe64(d + 24));
    state.undoOffset = LoadLe32(d + 32);
    return state;
}

void CompoundIndexFile::WriteState(IFile& file, const IndexFileState& state) {
    uint8_t d[kStateSize] = {};
    std::memcpy(d, kDirectoryMagic, 4);
    d[4] = state.dirty ? 1 : 0;
    d[5] = state.hasChecksum ? 1 : 0;
    StoreLe32(d + 36, state.checksum);
    StoreLe32(d + 8, state.digest.recordCount);
    StoreLe32(d + 12, state.digest.headerCrc);
    StoreLe64(d + 16, state.digest.fileSize);
    StoreLe64(d + 24, static_cast<uint64_t>(state.digest.modificationTime));
    StoreLe32(d + 32, state.undoOffset);
    file.Write(kStateOffset, d, sizeof d);
    file.Sync();
}

}  // namespace xbase
