/*
 * Implements the change-log value types: a half-open change-id range that encodes a missing bound
 * as Infinity, plus equality, ordering and text forms for heads, revisions and chunks. The range's
 * two mutators report broken preconditions to the assertion hook, apply the change, and undo it
 * when CheckInvariants fails. ToText is defined here and instantiated only for the four types
 * below.
 */
#include "storage/backupregister/changelog/ChangeLogValues.h"

#include <iomanip>
#include <sstream>

#include "core/logging/AssertionHook.h"

namespace DbChangeLog {

// Infinity must lie outside the valid id span, or a real id with that value would read as a
// missing bound.
static_assert(RowIdType::Infinity < RowIdType::MinValue || RowIdType::Infinity > RowIdType::MaxValue);

// An inclusive upper bound is stored as its exclusive successor, so (5, 9, Inclusive) keeps [5,
// 10). The constructor only reports a broken invariant and keeps the range as given.
ChangeIdRange::ChangeIdRange(ChangeId lowerBound, ChangeId upperBound, BoundKind upperKind)
    : m_lower(lowerBound),
      m_upper(upperKind == BoundKind::Inclusive ? upperBound + 1 : upperBound) {
    CheckInvariants();
}

ChangeIdRange ChangeIdRange::Unbounded() {
    return ChangeIdRange(RowIdType::Infinity, RowIdType::Infinity, BoundKind::Exclusive);
}

ChangeId ChangeIdRange::GetUpperBound(BoundKind kind) const {
    if (kind == BoundKind::Exclusive) {
        return m_upper;
    }
    // An empty range has no last id. The hook is told, but m_upper - 1 is still returned, which is
    // the lower bound minus one.
    if (IsEmpty()) {
        QUINDLE_ASSERT_TEXT("!IsEmpty()");
    }
    return m_upper - 1;
}

// Comparable bounds turn a missing lower bound into -1 and a missing upper bound into MaxValue, so
// an unbounded side compares beyond every real id. For example, [5, 10) contains [6, 8) because 5
// >= 4 and 9 >= 7.
bool ChangeIdRange::Contains(const ChangeIdRange& other) const {
    return other.GetComparableLowerBound() >= GetComparableLowerBound() &&
           GetComparableUpperBound() >= other.GetComparableUpperBound();
}

bool ChangeIdRange::StartsWith(const ChangeIdRange& other) const {
    return GetComparableLowerBound() == other.GetComparableLowerBound() &&
           GetComparableUpperBound() >= other.GetComparableUpperBound();
}

// Touching ranges count as lying after: [10, 12) lies after [5, 10) because both bounds compare as
// 9.
bool ChangeIdRange::LiesAfter(const ChangeIdRange& other) const {
    return GetComparableLowerBound() >= other.GetComparableUpperBound();
}

bool ChangeIdRange::LiesBefore(const ChangeIdRange& other) const {
    return other.GetComparableLowerBound() >= GetComparableUpperBound();
}

void ChangeIdRange::SetLowerBound(ChangeId lowerBound) {
    if (ComparableLower(lowerBound) < ComparableLower(RowIdType::MinValue) && lowerBound != RowIdType::Infinity) {
        QUINDLE_ASSERT_TEXT(
            "GetComparableLowerBound(lowerBound) >= GetComparableLowerBound(MinValue) || "
            "GetComparableLowerBound(lowerBound) == GetComparableLowerBound(Infinity)");
    }
    if (ComparableLower(lowerBound) > GetComparableUpperBound()) {
        QUINDLE_ASSERT_TEXT("GetComparableLowerBound(lowerBound) <= GetComparableUpperBound(GetUpperBound())");
    }
    // The new bound is applied before the invariant check and restored if the check fails, so a
    // hook that returns leaves the range unchanged.
    const ChangeId before = m_lower;
    m_lower = lowerBound;
    if (!CheckInvariants()) {
        m_lower = before;
    }
}

void ChangeIdRange::ShiftLowerBound(int64_t delta) {
    if (delta == 0) {
        return;
    }
    if (!HasLowerBound()) {
        QUINDLE_ASSERT_TEXT("HasLowerBound()");
        return;
    }
    // A forward shift may empty the range but may not pass its end: [5, 10) shifted by +5 becomes
    // [10, 10), while +6 is reported and then undone by the invariant check. A backward shift may
    // not go below MinValue.
    const bool allowed = delta > 0 ? (!HasUpperBound() || delta <= GetSize()) : -delta <= m_lower - RowIdType::MinValue;
    if (!allowed) {
        QUINDLE_ASSERT_TEXT(
            "delta > 0 ? (!HasUpperBound() || delta <= GetSize()) : -delta <= GetLowerBound() - MinValue");
    }
    const ChangeId before = m_lower;
    m_lower += delta;
    if (!CheckInvariants()) {
        m_lower = before;
    }
}

// Every check runs even after one fails, so each broken invariant reaches the hook on its own.
bool ChangeIdRange::CheckInvariants() const {
    bool holds = true;
    auto check = [&holds](bool condition, const char* text) {
        if (!condition) {
            QUINDLE_ASSERT_TEXT(text);
            holds = false;
        }
    };
    check(!HasLowerBound() || m_lower >= RowIdType::MinValue, "!HasLowerBound() || GetLowerBound() >= MinValue");
    check(!HasUpperBound() || m_upper >= RowIdType::MinValue, "!HasUpperBound() || GetUpperBound() >= MinValue");
    check(!IsFinite() || m_lower <= m_upper, "!IsFinite() || GetLowerBound() <= GetUpperBound()");
    check(IsEmpty() || IsInfinite() || !IsFinite() || GetSize() > 0,
          "IsEmpty() || IsInfinite() || !IsFinite() || GetSize() > 0");
    return holds;
}

bool ChangeIdRange::operator==(const ChangeIdRange& other) const {
    return GetComparableLowerBound() == other.GetComparableLowerBound() &&
           GetComparableUpperBound() == other.GetComparableUpperBound();
}

// Orders by lower bound, then by upper bound, with missing lower bounds first and missing upper
// bounds last. ChunkInfo ordering and the chunk sets built on it follow this order.
bool ChangeIdRange::operator<(const ChangeIdRange& other) const {
    if (GetComparableLowerBound() != other.GetComparableLowerBound()) {
        return GetComparableLowerBound() < other.GetComparableLowerBound();
    }
    return GetComparableUpperBound() < other.GetComparableUpperBound();
}

std::ostream& operator<<(std::ostream& stream, const ChangeIdRange& range) {
    // Empty ranges and ranges without a lower bound open with '(': [5, 10) prints as "[5, 10)", an
    // empty range at 5 as "(5, 5)", and Unbounded() as "(-inf, +inf)".
    stream << (!range.HasLowerBound() || range.IsEmpty() ? '(' : '[');
    if (range.HasLowerBound()) {
        stream << range.GetLowerBound();
    } else {
        stream << "-inf";
    }
    stream << ", ";
    if (range.HasUpperBound()) {
        stream << range.GetUpperBound();
    } else {
        stream << "+inf";
    }
    return stream << ')';
}

std::ostream& operator<<(std::ostream& stream, const ChangeLogHead& head) {
    return stream << '{' << head.Revision << ':' << head.Head << '}';
}

std::ostream& operator<<(std::ostream& stream, const LogRevision& revision) {
    return stream << "{\"" << revision.Name << "\", " << revision.Number << '}';
}

bool ChunkInfo::operator==(const ChunkInfo& other) const {
    return ChangeIdRange == other.ChangeIdRange && CompressionType == other.CompressionType &&
           Discriminator == other.Discriminator;
}

bool ChunkInfo::operator<(const ChunkInfo& other) const {
    if (ChangeIdRange != other.ChangeIdRange) {
        return ChangeIdRange < other.ChangeIdRange;
    }
    if (CompressionType != other.CompressionType) {
        return CompressionType < other.CompressionType;
    }
    return Discriminator < other.Discriminator;
}

std::ostream& operator<<(std::ostream& stream, const ChunkInfo& chunk) {
    std::ostringstream hex;
    // The discriminator prints as eight zero-padded hex digits, so 255 shows as 0x000000ff.
    hex << std::hex << std::setw(8) << std::setfill('0') << chunk.Discriminator;
    return stream << '{' << chunk.ChangeIdRange << ", " << chunk.CompressionType << ", 0x" << hex.str() << '}';
}

template <typename T>
std::string ToText(const T& value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Only these four instantiations exist, so ToText on any other type fails to link.
template std::string ToText(const ChangeIdRange&);
template std::string ToText(const ChangeLogHead&);
template std::string ToText(const LogRevision&);
template std::string ToText(const ChunkInfo&);

}  // namespace DbChangeLog
