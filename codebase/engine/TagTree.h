#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codebase/engine/PageCache.h"

namespace xbase {

// One tag's compact B-tree in the index file, worked on page by page
// through the table's page cache: lookups read the pages on their path,
// changes write only the pages they touch, splitting full pages and
// dropping empty ones (pages are not merged otherwise). Entries are
// ordered by key bytes, then record number. Damage met on the way throws
// IndexCorrupt.
class TagTree {
public:
    struct Position {
        uint32_t page = kNoPage;
        uint32_t index = 0;
        bool Valid() const { return page != kNoPage; }
    };

    // Reads the root's offset from the tag header.
    TagTree(PageCache& cache, uint32_t headerOffset, uint16_t keyLength, char pad);

    // The first entry not below (key, recno); invalid when there is none.
    Position LowerBound(std::string_view key, uint32_t recno);
    Position First();
    Position Last();
    // False (and an invalid position) past either end.
    bool Next(Position& position);
    bool Prev(Position& position);
    // Next (+1) or Prev (-1) for a long walk: before it steps onto a leaf
    // that is not in the cache, the leaves after it are read together.
    bool Advance(Position& position, int direction);
    std::string_view KeyAt(const Position& position);
    uint32_t RecnoAt(const Position& position);

    // Changes whenever the tree changes, and differs between trees: a
    // position taken at one version stays valid while the version holds.
    uint64_t Version() const { return m_version; }

    // In a batched tree an insert waits with others until the next lookup
    // or ApplyPending, which sort them first, so that a run of inserts of
    // keys in any order passes each page once.
    void Insert(std::string_view key, uint32_t recno);
    void SetBatched(bool batched) { m_batched = batched; }
    size_t PendingBytes() const { return m_pendingKeys.size() + 4 * m_pendingRecnos.size(); }
    // The waiting inserts reach the pages.
    void ApplyPending();
    // False when there is no such entry.
    bool Erase(std::string_view key, uint32_t recno);
    // Every entry in order (backwards when descending); checks the order.
    void ForEach(bool descending, const std::function<void(const std::string&, uint32_t)>& visit);

private:
    struct Step {
        uint32_t page;
        size_t index;
    };
    IndexNode& Node(uint32_t page);
    // kept: the path to the leaf while no page on it split, else empty.
    void InsertNow(std::string_view key, uint32_t recno, std::vector<Step>* kept = nullptr);
    bool InsertNear(std::vector<Step>& path, std::string_view key, uint32_t recno);
    void RequireComplete();
    std::vector<Step> Descend(std::string_view key, uint32_t recno);
    // Descends to the leaf of a sorted run's entry `from`; at each page whose
    // child on the way is not in the cache, reads that child together with
    // the following children the run's next entries reach.
    void ReadAheadForRun(const std::vector<uint32_t>& order, size_t from);
    void Edge(bool last, Position& position);
    void ReadLeavesAhead(const Position& position, int direction);
    void FixAfterInsert(std::vector<Step>& path, size_t insertedAt);
    void UpdateSeparators(const std::vector<Step>& path, size_t level);
    void RemoveEmpty(std::vector<Step>& path, size_t level);
    void SetRoot(uint32_t page);
    void Changed();
    [[noreturn]] void Damaged(const std::string& what);

    PageCache& m_cache;
    uint32_t m_headerOffset;
    uint16_t m_keyLength;
    char m_pad;
    uint32_t m_root;
    uint64_t m_version;
    // The nodes used last, while the cache keeps them: a walk's steps and a
    // run of inserts mostly stay on the same few pages.
    struct Recent {
        uint32_t page = kNoPage;
        IndexNode* node = nullptr;
    };
    std::array<Recent, 8> m_recentNodes;
    uint64_t m_recentGeneration = 0;
    bool m_batched = false;
    // Waiting inserts were taken out and not all reached the pages: the
    // tree lacks entries and counts as damaged.
    bool m_incomplete = false;
    std::string m_pendingKeys;  // keyLength bytes each
    std::vector<uint32_t> m_pendingRecnos;
    std::vector<uint32_t> m_pendingOrder;
    std::vector<std::pair<uint64_t, uint32_t>> m_pendingSort;
};

}  // namespace xbase
