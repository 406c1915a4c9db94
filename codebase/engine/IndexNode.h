#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

constexpr size_t kIndexPageSize = 512;
constexpr uint32_t kNoPage = 0xFFFFFFFFu;

// One page of a compact B-tree, decoded: the keys (all of the tag's key
// length, padded) with their record numbers and, in interior pages, the
// child page of each entry (whose last key the entry holds).
struct IndexNode {
    bool leaf = true;
    bool root = false;
    uint32_t left = kNoPage;
    uint32_t right = kNoPage;
    uint16_t keyLength = 0;
    char pad = ' ';
    std::string keys;  // Count() keys of keyLength bytes
    std::vector<uint32_t> recnos;
    std::vector<uint32_t> children;  // interior pages only

    size_t Count() const { return recnos.size(); }
    std::string_view Key(size_t i) const { return std::string_view(keys).substr(i * keyLength, keyLength); }
    // Back to a new node's state, keeping the memory of its buffers.
    void Clear();
    void Insert(size_t i, std::string_view key, uint32_t recno, uint32_t child = kNoPage);
    void Erase(size_t i);
    void Set(size_t i, std::string_view key, uint32_t recno);
    // Moves the entries from `from` on to the (empty) other node.
    void MoveTail(size_t from, IndexNode& other);
    // Whether the entries fit one page when encoded.
    bool Fits() const;
    // Key bytes stored for entry i (after those shared with entry i - 1).
    size_t StoredAt(size_t i) const;
    // Where to split a node that does not fit: the entries before the
    // point stay, the others move; the point nearest the preferred one
    // at which both parts fit.
    size_t SplitPoint(size_t preferred) const;
    // Sets the encoded size of a leaf from its stored key bytes.
    void KnowEncodedSize(size_t storedKeyBytes) const;
    // The encoded size of a leaf, kept up to date by Insert and Erase once
    // known (Fits() runs on every insert).
    mutable size_t encodedBytes = 0;
    mutable bool encodedKnown = false;
    mutable uint32_t encodedMaxRecno = 0;    // the largest record number
    mutable uint32_t encodedRecnoLimit = 0;  // the largest that keeps the item width
    mutable size_t encodedHolding = 0;

    // Bytes of memory the node holds, for the cache's budget.
    size_t Cost() const { return sizeof(IndexNode) + keys.capacity() + 4 * (recnos.capacity() + children.capacity()); }
};

// Entry (key, recno) against a probe: negative, zero or positive. A probe
// key shorter than the key length compares as its prefix (lower than every
// key that starts with it).
int CompareEntry(std::string_view key, uint32_t recno, std::string_view probeKey, uint32_t probeRecno);

// Decodes and checks a page; throws IndexCorrupt naming the file and offset.
void DecodeIndexNode(const uint8_t* page, uint16_t keyLength, char pad, const std::string& path, uint32_t offset,
                     IndexNode& node);
// Encodes a node that Fits() into a page.
void EncodeIndexNode(const IndexNode& node, uint8_t* page);

}  // namespace xbase
