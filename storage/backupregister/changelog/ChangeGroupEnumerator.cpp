/*
 * Enumerates change groups stored in a folder tree where each level names some hex digits of a
 * 64-bit change id, from the top digit down. A path holding all 16 digits is one group. The
 * enumerator keeps a sorted set of partly read prefixes, seeded with the empty root. Refill lists
 * folders only until the front of the set is a block of complete prefixes, and Next hands that
 * block out one by one. The optional range filter drops prefixes that cannot lead into the range,
 * so their folders are never listed.
 */
#include "storage/backupregister/changelog/ChangeGroupEnumerator.h"

#include <algorithm>

#include "core/logging/AssertionHook.h"
#include "core/util/HexUtil.h"
#include "storage/catalog/CatalogRetries.h"

namespace DbChangeLog {

SortingCatalogLister::SortingCatalogLister(ICatalog* catalog, SharedPath basePath, uint64_t attemptsLimit)
    : m_catalog(catalog), m_basePath(std::move(basePath)), m_attemptsLimit(attemptsLimit) {
    // The assertion hook is reached, but the object is still built; listing then yields nothing.
    QUINDLE_ASSERT(m_catalog != nullptr);
}

std::vector<FileInfo> SortingCatalogLister::operator()(const SharedPath& relativePath, int32_t sortOrder) const {
    if (m_catalog == nullptr) {
        QUINDLE_ASSERT_TEXT("m_catalog != nullptr");
        return {};
    }
    // Goes through the retry helper with this attempt limit, with the relative path joined below
    // the base path.
    std::vector<FileInfo> entries = ListWithRetries(*m_catalog, m_basePath / relativePath, m_attemptsLimit);
    // std::string compares as unsigned bytes, which is the order wanted.
    if (sortOrder == Ascending) {
        std::sort(entries.begin(), entries.end(),
                  [](const FileInfo& left, const FileInfo& right) { return left.Name < right.Name; });
    } else if (sortOrder == Descending) {
        std::sort(entries.begin(), entries.end(),
                  [](const FileInfo& left, const FileInfo& right) { return right.Name < left.Name; });
    }
    return entries;
}

// Example: after Extend("3f") from the root, 56 bits are left, so 16 - 14 = 2 digits read. A bit
// count that is not a multiple of four reaches the assertion hook, and the result is still
// computed.
int RowIdPrefix::DigitsRead() const {
    if (m_bitsLeft % HexCharBitCount != 0) {
        QUINDLE_ASSERT_TEXT("m_bitsLeft % HexCharBitCount == 0");
    }
    return RowIdHexCharCount - m_bitsLeft / HexCharBitCount;
}

int RowIdPrefix::DigitsLeft() const { return m_bitsLeft / HexCharBitCount; }

// New digits go just below those already read. From the root, Extend("3f") leaves 56 bits and sets
// 0x3f shifted left by 56; a further Extend("a") leaves 52 bits and ORs in 0xa shifted by 52.
// Empty, non-hex or too long names return the prefix unchanged.
RowIdPrefix RowIdPrefix::Extend(const std::string& name) const {
    if (name.empty()) {
        return *this;
    }
    if (!HexUtil::IsHexString(name)) {
        QUINDLE_ASSERT_TEXT("HexUtil::IsHexString(part)");
        return *this;
    }
    const int partBitCount = static_cast<int>(name.size()) * HexCharBitCount;
    if (partBitCount > m_bitsLeft) {
        QUINDLE_ASSERT_TEXT("partBitCount <= m_bitsLeft");
        return *this;
    }
    RowIdPrefix child = *this;
    const uint64_t part = std::stoull(name, nullptr, 16);
    child.m_bitsLeft -= partBitCount;
    child.m_value = static_cast<ChangeId>(static_cast<uint64_t>(m_value) | (part << child.m_bitsLeft));
    child.m_path = m_path / name;
    return child;
}

// The path breaks ties, because different folder splits can give one value. From the root, "3" and
// "30" both give 3 shifted left by 60, and both stay in the set.
bool RowIdPrefix::operator<(const RowIdPrefix& other) const {
    if (m_value != other.m_value) {
        return m_value < other.m_value;
    }
    return m_path < other.m_path;
}

// hexCharCount 2 drops the 56 low bits, so 0x3fa1... becomes 0x3f00.... Zero or fewer digits give
// 0, 16 gives the value unchanged, and more than 16 reaches the assertion hook and returns the
// value.
ChangeId GetMaskedValue(ChangeId value, int hexCharCount) {
    if (hexCharCount > RowIdPrefix::RowIdHexCharCount) {
        QUINDLE_ASSERT_TEXT("hexCharCount <= RowIdHexCharCount");
        return value;
    }
    if (hexCharCount <= 0) {
        return 0;
    }
    const int dropped = (RowIdPrefix::RowIdHexCharCount - hexCharCount) * RowIdPrefix::HexCharBitCount;
    if (dropped == 0) {
        return value;
    }
    const uint64_t mask = ~((uint64_t{1} << dropped) - 1);
    return static_cast<ChangeId>(static_cast<uint64_t>(value) & mask);
}

namespace RemoteChangeGroupFilter {

// A prefix stands for every id that shares its digits, so both bounds are masked to the digits
// read before comparing. Example: lower bound 0x3fa0... against prefix "3f" masks to 0x3f00...,
// which equals the prefix value, so the prefix is kept. An empty range rejects every prefix.
bool WithinRange::operator()(const RowIdPrefix& prefix) const {
    if (m_range.IsEmpty()) {
        return false;
    }
    const int digits = prefix.DigitsRead();
    if (m_range.HasLowerBound() && prefix.GetValue() < GetMaskedValue(m_range.GetLowerBound(), digits)) {
        return false;
    }
    if (!m_range.HasUpperBound()) {
        return true;
    }
    return GetMaskedValue(m_range.GetUpperBound(BoundKind::Inclusive), digits) >= prefix.GetValue();
}

}  // namespace RemoteChangeGroupFilter

// The set is seeded with the root and both iterators point at it. The block is therefore empty,
// the first Next calls Refill, and its erase of the yielded block removes nothing.
ChangeGroupEnumerator::ChangeGroupEnumerator(SortingCatalogLister lister, int32_t sortOrder,
                                             std::optional<RemoteChangeGroupFilter::WithinRange> filter)
    : m_lister(std::move(lister)),
      m_sortOrder(sortOrder),
      m_filter(std::move(filter)),
      m_prefixes(Order{sortOrder}) {
    m_blockIt = m_prefixes.insert(RowIdPrefix()).first;
    m_blockEnd = m_blockIt;
}

bool ChangeGroupEnumerator::Next(ChangeId& changeId, SharedPath& relativePath) {
    if (m_blockIt == m_blockEnd && !Refill()) {
        return false;
    }
    // After a successful Refill the current prefix is expected to be complete and positive; any
    // other state reaches the assertion hook and Next returns false.
    if (m_blockIt == m_blockEnd || !m_blockIt->IsComplete() || m_blockIt->GetValue() <= 0) {
        QUINDLE_ASSERT_TEXT(m_blockIt == m_blockEnd        ? "m_blockIt != m_blockEnd"
                            : !m_blockIt->IsComplete()     ? "m_blockIt->IsComplete()"
                                                           : "m_blockIt->GetValue() > 0");
        return false;
    }
    changeId = m_blockIt->GetValue();
    relativePath = m_blockIt->GetPath();
    ++m_blockIt;
    return true;
}

// Masked values are compared in the sort direction: ascending, a value above the block's is beyond
// it; descending, a value below it is.
bool ChangeGroupEnumerator::MaskedBeyond(ChangeId maskedValue, ChangeId blockValue) const {
    return m_sortOrder == Descending ? maskedValue < blockValue : maskedValue > blockValue;
}

bool ChangeGroupEnumerator::Refill() {
    // Everything before the old block end has been yielded, so it is dropped first.
    m_prefixes.erase(m_prefixes.begin(), m_blockEnd);
    if (m_prefixes.empty()) {
        m_blockIt = m_blockEnd = m_prefixes.end();
        return false;
    }
    for (;;) {
        // The shallowest prefix bounds the block: masking to its digit count compares every prefix
        // only on digits all of them have. At the root both counts are 0, every value masks to 0,
        // and the whole set is one block.
        int fewest = RowIdPrefix::RowIdHexCharCount;
        int most = 0;
        for (const RowIdPrefix& prefix : m_prefixes) {
            fewest = std::min(fewest, prefix.DigitsRead());
            most = std::max(most, prefix.DigitsRead());
        }
        const ChangeId blockValue = GetMaskedValue(m_prefixes.begin()->GetValue(), fewest);
        QUINDLE_ASSERT(blockValue >= 0);
        auto end = m_prefixes.begin();
        // The block is the leading run that shares the first prefix's masked value; later prefixes
        // differ in those digits, so nothing they expand into can sort into the block.
        while (end != m_prefixes.end() && !MaskedBeyond(GetMaskedValue(end->GetValue(), fewest), blockValue)) {
            ++end;
        }
        m_blockEnd = end;
        std::vector<RowIdPrefix> collected;
        for (auto it = m_prefixes.begin(); it != end; ++it) {
            // Shallower unfinished prefixes are expanded before deeper ones, unless all of them
            // share one depth.
            if (!it->IsComplete() && (it->DigitsRead() < most || fewest == most)) {
                collected.push_back(*it);
            }
        }
        // Folders of mixed depth can leave only deepest prefixes unfinished in
        // the block; they must be expanded too, or the block would end with a
        // prefix that is no group.
        if (collected.empty()) {
            for (auto it = m_prefixes.begin(); it != end; ++it) {
                if (!it->IsComplete()) {
                    collected.push_back(*it);
                }
            }
        }
        // No unfinished prefix is left in the block, so it holds only groups and can be handed
        // out.
        if (collected.empty()) {
            break;
        }
        for (const RowIdPrefix& prefix : collected) {
            Expand(prefix);
        }
        // Every expansion may find no usable folders, which leaves the set empty.
        if (m_prefixes.empty()) {
            break;
        }
    }
    m_blockIt = m_prefixes.begin();
    if (m_prefixes.empty()) {
        m_blockEnd = m_prefixes.end();
    }
    return !m_prefixes.empty();
}

// Replaces the prefix with its children in listed order. Entries are skipped unless they are
// folders with non-empty hex names no longer than the digits left. A complete id of zero or below
// is skipped too, and children outside the filter are never inserted.
void ChangeGroupEnumerator::Expand(const RowIdPrefix& prefix) {
    m_prefixes.erase(prefix);
    for (const FileInfo& entry : m_lister(prefix.GetPath(), m_sortOrder)) {
        if (!entry.IsDirectory || entry.Name.empty() || !HexUtil::IsHexString(entry.Name) ||
            static_cast<int>(entry.Name.size()) > prefix.DigitsLeft()) {
            continue;
        }
        RowIdPrefix child = prefix.Extend(entry.Name);
        if (child.IsComplete() && child.GetValue() <= 0) {
            continue;
        }
        if (!m_filter || (*m_filter)(child)) {
            m_prefixes.insert(child);
        }
    }
}

std::unique_ptr<ChangeGroupEnumerator> CreateChangeGroupEnumerator(const SortingCatalogLister& lister,
                                                                   int32_t sortOrder, const ChangeIdRange& range) {
    if (sortOrder != Ascending && sortOrder != Descending) {
        QUINDLE_ASSERT_TEXT("!\"Unsupported sort order\"");
        return nullptr;
    }
    std::optional<RemoteChangeGroupFilter::WithinRange> filter;
    if (!range.IsInfinite()) {
        filter.emplace(range);
    }
    return std::make_unique<ChangeGroupEnumerator>(lister, sortOrder, filter);
}

}  // namespace DbChangeLog
