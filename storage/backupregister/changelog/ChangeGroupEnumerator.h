#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "storage/backupregister/changelog/ChangeLogValues.h"
#include "storage/catalog/ICatalog.h"

namespace DbChangeLog {

enum SortOrder : int32_t { Ascending = 1, Descending = 2 };

// Lists a folder below a base path through the retry template and sorts the
// entries by name in byte order (ascending or descending; any other order
// leaves them as listed).
class SortingCatalogLister {
public:
    SortingCatalogLister(ICatalog* catalog, SharedPath basePath, uint64_t attemptsLimit);
    std::vector<FileInfo> operator()(const SharedPath& relativePath, int32_t sortOrder) const;
    const SharedPath& GetBasePath() const { return m_basePath; }

private:
    ICatalog* m_catalog;
    SharedPath m_basePath;
    uint64_t m_attemptsLimit;
};

// A partly read change-group id: the hex digits of the folders read so far,
// placed at the top of the number.
class RowIdPrefix {
public:
    static constexpr int RowIdHexCharCount = 16;
    static constexpr int HexCharBitCount = 4;

    bool IsComplete() const { return m_bitsLeft == 0; }
    ChangeId GetValue() const { return m_value; }
    const SharedPath& GetPath() const { return m_path; }
    int DigitsRead() const;
    int DigitsLeft() const;
    // The prefix extended by a folder name of hex digits (either case).
    RowIdPrefix Extend(const std::string& name) const;

    bool operator<(const RowIdPrefix& other) const;

private:
    ChangeId m_value = 0;
    int m_bitsLeft = 64;
    SharedPath m_path;
};

// The value with only its top hexCharCount hex digits kept.
ChangeId GetMaskedValue(ChangeId value, int hexCharCount);

namespace RemoteChangeGroupFilter {

// Accepts a prefix while some id it can still become may lie in the range.
class WithinRange {
public:
    explicit WithinRange(const ChangeIdRange& range) : m_range(range) {}
    bool operator()(const RowIdPrefix& prefix) const;

private:
    ChangeIdRange m_range;
};

}  // namespace RemoteChangeGroupFilter

// Yields the change groups of a log folder one by one, ascending or
// descending by first change id, listing folders lazily: only as deep as
// the next group needs. Folders with other names are ignored at every level.
class ChangeGroupEnumerator {
public:
    ChangeGroupEnumerator(SortingCatalogLister lister, int32_t sortOrder,
                          std::optional<RemoteChangeGroupFilter::WithinRange> filter);
    // The next group's first change id and its folder below the lister's base path.
    bool Next(ChangeId& changeId, SharedPath& relativePath);

private:
    struct Order {
        int32_t sortOrder;
        bool operator()(const RowIdPrefix& left, const RowIdPrefix& right) const {
            return sortOrder == Descending ? right < left : left < right;
        }
    };
    using PrefixSet = std::set<RowIdPrefix, Order>;

    bool Refill();
    void Expand(const RowIdPrefix& prefix);
    bool MaskedBeyond(ChangeId maskedValue, ChangeId blockValue) const;

    SortingCatalogLister m_lister;
    int32_t m_sortOrder;
    std::optional<RemoteChangeGroupFilter::WithinRange> m_filter;
    PrefixSet m_prefixes;
    PrefixSet::iterator m_blockIt;
    PrefixSet::iterator m_blockEnd;
};

// Nothing for a sort order other than 1 or 2; a filter only for a bounded range.
std::unique_ptr<ChangeGroupEnumerator> CreateChangeGroupEnumerator(const SortingCatalogLister& lister,
                                                                   int32_t sortOrder, const ChangeIdRange& range);

}  // namespace DbChangeLog
