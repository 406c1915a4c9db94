#include "codebase/engine/IndexNode.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codebase/engine/ByteOrder.h"
#include "codebase/engine/EngineError.h"

namespace xbase {

namespace {

constexpr size_t kIndexNodeLeafHeader = 24;
constexpr size_t kIndexNodeInteriorHeader = 12;
enum : uint16_t { kIndexNodeRootBit = 1, kIndexNodeLeafBit = 2 };

int IndexNodeBitsFor(uint64_t value) {
    int bits = 1;
    while (bits < 64 && (value >> bits) != 0) {
        ++bits;
    }
    return bits;
}

// The packing of a leaf: bits of record number and counts, bytes per item.
struct IndexNodeLayout {
    int recnoBits;
    int countBits;
    int holding;
};

IndexNodeLayout LayoutFor(const IndexNode& node) {
    uint32_t maxRecno = 1;
    for (uint32_t recno : node.recnos) {
        maxRecno = std::max(maxRecno, recno);
    }
    IndexNodeLayout layout;
    layout.countBits = IndexNodeBitsFor(node.keyLength);
    const int recnoBits = IndexNodeBitsFor(maxRecno);
    layout.holding = (recnoBits + 2 * layout.countBits + 7) / 8;
    layout.recnoBits = std::min(32, layout.holding * 8 - 2 * layout.countBits);
    return layout;
}

// Both run on every insert, over keys mostly padded: eight bytes a step.
size_t TrailOf(std::string_view key, char pad) {
    uint64_t pads;
    std::memset(&pads, pad, sizeof pads);
    size_t end = key.size();
    while (end >= 8) {
        uint64_t word;
        std::memcpy(&word, key.data() + end - 8, sizeof word);
        if (word != pads) {
            break;
        }
        end -= 8;
    }
    while (end > 0 && key[end - 1] == pad) {
        --end;
    }
    return key.size() - end;
}

size_t SharedPrefix(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i + 8 <= n) {
        uint64_t x;
        uint64_t y;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y) {
            break;
        }
        i += 8;
    }
    while (i < n && a[i] == b[i]) {
        ++i;
    }
    return i;
}

[[noreturn]] void FailIndexNode(const std::string& path, uint32_t offset, const std::string& what) {
    Fail(ErrorCode::IndexCorrupt, path + ": page at " + std::to_string(offset) + " " + what);
}

}  // namespace

size_t IndexNode::StoredAt(size_t i) const {
    const std::string_view key = Key(i);
    const size_t trail = TrailOf(key, pad);
    const size_t dup = i == 0 ? 0 : std::min(SharedPrefix(Key(i - 1), key), keyLength - trail);
    return keyLength - dup - trail;
}

void IndexNode::Clear() {
    std::string keyBuffer = std::move(keys);
    std::vector<uint32_t> recnoBuffer = std::move(recnos);
    std::vector<uint32_t> childBuffer = std::move(children);
    *this = IndexNode();
    keys = std::move(keyBuffer);
    recnos = std::move(recnoBuffer);
    children = std::move(childBuffer);
    keys.clear();
    recnos.clear();
    children.clear();
}

void IndexNode::Insert(size_t i, std::string_view key, uint32_t recno, uint32_t child) {
    // A record number that widens the packed items changes every entry.
    const bool track = leaf && encodedKnown && recno <= encodedRecnoLimit;
    const size_t before = track && i < Count() ? StoredAt(i) : 0;
    if (key.size() == keyLength) {
        keys.insert(i * keyLength, key);
    } else {
        std::string padded(key);
        padded.resize(keyLength, pad);
        keys.insert(i * keyLength, padded);
    }
    recnos.insert(recnos.begin() + static_cast<std::ptrdiff_t>(i), recno);
    if (!leaf) {
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(i), child);
    }
    if (track) {
        encodedBytes += encodedHolding + StoredAt(i) + (i + 1 < Count() ? StoredAt(i + 1) : 0) - before;
        encodedMaxRecno = std::max(encodedMaxRecno, recno);
    } else {
        encodedKnown = false;
    }
}

void IndexNode::Erase(size_t i) {
    const bool track = leaf && encodedKnown && recnos[i] < encodedMaxRecno;
    const size_t before = track ? StoredAt(i) + (i + 1 < Count() ? StoredAt(i + 1) : 0) : 0;
    keys.erase(i * keyLength, keyLength);
    recnos.erase(recnos.begin() + static_cast<std::ptrdiff_t>(i));
    if (!leaf) {
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (track) {
        encodedBytes = encodedBytes + (i < Count() ? StoredAt(i) : 0) - encodedHolding - before;
    } else {
        encodedKnown = false;
    }
}

void IndexNode::Set(size_t i, std::string_view key, uint32_t recno) {
    std::memcpy(keys.data() + i * keyLength, key.data(), keyLength);
    recnos[i] = recno;
    encodedKnown = false;
}

void IndexNode::MoveTail(size_t from, IndexNode& other) {
    encodedKnown = false;
    other.encodedKnown = false;
    other.keys.assign(keys, from * keyLength);
    keys.resize(from * keyLength);
    other.recnos.assign(recnos.begin() + static_cast<std::ptrdiff_t>(from), recnos.end());
    recnos.resize(from);
    if (!leaf) {
        other.children.assign(children.begin() + static_cast<std::ptrdiff_t>(from), children.end());
        children.resize(from);
    }
}

void IndexNode::KnowEncodedSize(size_t storedKeyBytes) const {
    const IndexNodeLayout layout = LayoutFor(*this);
    uint32_t maxRecno = 1;
    for (uint32_t recno : recnos) {
        maxRecno = std::max(maxRecno, recno);
    }
    encodedBytes = kIndexNodeLeafHeader + Count() * static_cast<size_t>(layout.holding) + storedKeyBytes;
    encodedHolding = static_cast<size_t>(layout.holding);
    encodedMaxRecno = maxRecno;
    const int bits = IndexNodeBitsFor(maxRecno);
    encodedRecnoLimit = bits >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << bits) - 1;
    encodedKnown = true;
}

bool IndexNode::Fits() const {
    const size_t n = Count();
    if (!leaf) {
        return kIndexNodeInteriorHeader + n * (keyLength + 8u) <= kIndexPageSize;
    }
    if (!encodedKnown) {
        size_t stored = 0;
        for (size_t i = 0; i < n; ++i) {
            stored += StoredAt(i);
        }
        KnowEncodedSize(stored);
    }
    return encodedBytes <= kIndexPageSize;
}

size_t IndexNode::SplitPoint(size_t preferred) const {
    const size_t n = Count();
    if (!leaf || n < 2) {
        return preferred;
    }
    const size_t holding = static_cast<size_t>(LayoutFor(*this).holding);
    std::vector<size_t> stored(n);
    std::vector<size_t> full(n);
    for (size_t i = 0; i < n; ++i) {
        const std::string_view key = Key(i);
        const size_t trail = TrailOf(key, pad);
        const size_t dup = i == 0 ? 0 : std::min(SharedPrefix(Key(i - 1), key), keyLength - trail);
        stored[i] = keyLength - dup - trail;
        full[i] = keyLength - trail;
    }
    std::vector<size_t> prefix(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] + stored[i];
    }
    const auto fits = [&](size_t k) {
        const size_t left = kIndexNodeLeafHeader + k * holding + prefix[k];
        const size_t right = kIndexNodeLeafHeader + (n - k) * holding + (prefix[n] - prefix[k]) - stored[k] + full[k];
        return left <= kIndexPageSize && right <= kIndexPageSize;
    };
    for (size_t distance = 0; distance < n; ++distance) {
        if (preferred >= distance && preferred - distance >= 1 && fits(preferred - distance)) {
            return preferred - distance;
        }
        if (preferred + distance <= n - 1 && fits(preferred + distance)) {
            return preferred + distance;
        }
    }
    return preferred;
}

int CompareEntry(std::string_view key, uint32_t recno, std::string_view probeKey, uint32_t probeRecno) {
    const int c = key.compare(probeKey);
    if (c != 0) {
        return c;
    }
    return recno < probeRecno ? -1 : recno > probeRecno ? 1 : 0;
}

void DecodeIndexNode(const uint8_t* page, uint16_t keyLength, char pad, const std::string& path, uint32_t offset,
                     IndexNode& node) {
    const uint16_t attributes = LoadLe16(page);
    const uint16_t n = LoadLe16(page + 2);
    node.Clear();
    node.keyLength = keyLength;
    node.pad = pad;
    node.leaf = (attributes & kIndexNodeLeafBit) != 0;
    node.root = (attributes & kIndexNodeRootBit) != 0;
    node.left = LoadLe32(page + 4);
    node.right = LoadLe32(page + 8);
    node.keys.reserve(static_cast<size_t>(n) * keyLength);
    node.recnos.reserve(n);
    if (!node.leaf) {
        if (n == 0 || kIndexNodeInteriorHeader + n * (keyLength + 8u) > kIndexPageSize) {
            FailIndexNode(path, offset, "is an interior page with a bad entry count");
        }
        for (uint16_t i = 0; i < n; ++i) {
            const uint8_t* entry = page + kIndexNodeInteriorHeader + i * (keyLength + 8u);
            node.keys.append(reinterpret_cast<const char*>(entry), keyLength);
            node.recnos.push_back(LoadBe32(entry + keyLength));
            node.children.push_back(LoadBe32(entry + keyLength + 4));
        }
    } else {
        const uint32_t recnoMask = LoadLe32(page + 14);
        const int recnoBits = page[20];
        const int dupBits = page[21];
        const int trailBits = page[22];
        const int holding = page[23];
        if (holding < 1 || holding > 8 || recnoBits > 32 || dupBits > 16 || trailBits > 16 ||
            recnoBits + dupBits + trailBits > holding * 8 ||
            kIndexNodeLeafHeader + static_cast<size_t>(n) * holding > kIndexPageSize) {
            FailIndexNode(path, offset, "is a leaf page with a bad layout");
        }
        const uint64_t dupMask = (1ull << dupBits) - 1;
        const uint64_t trailMask = (1ull << trailBits) - 1;
        std::string key(keyLength, pad);
        size_t keyPosition = kIndexPageSize;
        // What the page stores of each key is what we would store when the
        // stored bytes neither start with the previous key's next byte nor
        // end with a pad; the encoded size is then known without a pass.
        size_t storedKeyBytes = 0;
        bool storedAsWeWould = true;
        for (uint16_t i = 0; i < n; ++i) {
            uint64_t item = 0;
            for (int b = 0; b < holding; ++b) {
                item |= static_cast<uint64_t>(page[kIndexNodeLeafHeader + i * holding + b]) << (8 * b);
            }
            const uint32_t recno = static_cast<uint32_t>(item & recnoMask);
            const size_t dup = static_cast<size_t>((item >> recnoBits) & dupMask);
            const size_t trail = static_cast<size_t>((item >> (recnoBits + dupBits)) & trailMask);
            if (dup + trail > keyLength || (i == 0 && dup != 0)) {
                FailIndexNode(path, offset, "has a bad key entry");
            }
            const size_t stored = keyLength - dup - trail;
            if (keyPosition < kIndexNodeLeafHeader + static_cast<size_t>(n) * holding + stored) {
                FailIndexNode(path, offset, "has overlapping keys");
            }
            keyPosition -= stored;
            if (stored == 0 || page[keyPosition + stored - 1] == static_cast<uint8_t>(pad) ||
                (i > 0 && static_cast<uint8_t>(key[dup]) == page[keyPosition])) {
                storedAsWeWould = false;
            }
            storedKeyBytes += stored;
            std::memcpy(key.data() + dup, page + keyPosition, stored);
            std::fill(key.begin() + static_cast<std::ptrdiff_t>(keyLength - trail), key.end(), pad);
            node.keys += key;
            node.recnos.push_back(recno);
        }
        if (storedAsWeWould) {
            node.KnowEncodedSize(storedKeyBytes);
        }
    }
    for (size_t i = 1; i < node.Count(); ++i) {
        if (CompareEntry(node.Key(i - 1), node.recnos[i - 1], node.Key(i), node.recnos[i]) >= 0) {
            FailIndexNode(path, offset, "has keys out of order");
        }
    }
}

void EncodeIndexNode(const IndexNode& node, uint8_t* page) {
    std::memset(page, 0, kIndexPageSize);
    StoreLe16(page, static_cast<uint16_t>((node.leaf ? kIndexNodeLeafBit : 0) | (node.root ? kIndexNodeRootBit : 0)));
    StoreLe16(page + 2, static_cast<uint16_t>(node.Count()));
    StoreLe32(page + 4, node.left);
    StoreLe32(page + 8, node.right);
    const size_t keyLength = node.keyLength;
    if (!node.leaf) {
        for (size_t i = 0; i < node.Count(); ++i) {
            uint8_t* entry = page + kIndexNodeInteriorHeader + i * (keyLength + 8u);
            std::memcpy(entry, node.Key(i).data(), keyLength);
            StoreBe32(entry + keyLength, node.recnos[i]);
            StoreBe32(entry + keyLength + 4, node.children[i]);
        }
        return;
    }
    const IndexNodeLayout layout = LayoutFor(node);
    // Each entry's shared and trailing bytes, worked out once; a page holds
    // fewer entries than it has bytes.
    struct Packed {
        uint16_t dup;
        uint16_t trail;
    };
    std::array<Packed, kIndexPageSize> packed;
    const size_t n = node.Count();
    // Checked here too: a page must never be written past its end.
    size_t bytes = kIndexNodeLeafHeader + n * static_cast<size_t>(layout.holding);
    const bool countFits = bytes <= kIndexPageSize;
    for (size_t i = 0; i < n; ++i) {
        if (!countFits) {
            bytes += node.StoredAt(i);
            continue;
        }
        const std::string_view key = node.Key(i);
        const size_t trail = TrailOf(key, node.pad);
        const size_t dup = i == 0 ? 0 : std::min(SharedPrefix(node.Key(i - 1), key), keyLength - trail);
        packed[i] = Packed{static_cast<uint16_t>(dup), static_cast<uint16_t>(trail)};
        bytes += keyLength - dup - trail;
    }
    if (bytes > kIndexPageSize || (node.encodedKnown && node.encodedBytes != bytes)) {
        Fail(ErrorCode::IndexCorrupt, "a leaf of " + std::to_string(bytes) + " bytes cannot be written");
    }
    const uint64_t recnoMask = layout.recnoBits == 32 ? 0xFFFFFFFFull : (1ull << layout.recnoBits) - 1;
    const uint8_t countMask = static_cast<uint8_t>((1u << layout.countBits) - 1);
    StoreLe32(page + 14, static_cast<uint32_t>(recnoMask));
    page[18] = countMask;
    page[19] = countMask;
    page[20] = static_cast<uint8_t>(layout.recnoBits);
    page[21] = static_cast<uint8_t>(layout.countBits);
    page[22] = static_cast<uint8_t>(layout.countBits);
    page[23] = static_cast<uint8_t>(layout.holding);
    size_t keyPosition = kIndexPageSize;
    for (size_t i = 0; i < n; ++i) {
        const std::string_view key = node.Key(i);
        const size_t trail = packed[i].trail;
        const size_t dup = packed[i].dup;
        const size_t stored = keyLength - dup - trail;
        keyPosition -= stored;
        std::memcpy(page + keyPosition, key.data() + dup, stored);
        const uint64_t item = (node.recnos[i] & recnoMask) | (static_cast<uint64_t>(dup) << layout.recnoBits) |
                              (static_cast<uint64_t>(trail) << (layout.recnoBits + layout.countBits));
        for (int b = 0; b < layout.holding; ++b) {
            page[kIndexNodeLeafHeader + i * layout.holding + b] = static_cast<uint8_t>(item >> (8 * b));
        }
    }
    StoreLe16(page + 12, static_cast<uint16_t>(keyPosition - (kIndexNodeLeafHeader + node.Count() * layout.holding)));
}

}  // namespace xbase
