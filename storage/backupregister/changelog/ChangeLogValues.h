#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace DbChangeLog {

// A change id: a signed 64-bit number; 0 stands for a missing bound.
struct RowIdType {
    using Type = int64_t;
    static constexpr Type MinValue = 1;
    static constexpr Type MaxValue = INT64_MAX;
    static constexpr Type Infinity = 0;
};
using ChangeId = RowIdType::Type;

struct Constants {
    static constexpr ChangeId MinChangeId = 1;
    static constexpr int32_t MinRevision = 1;
};

enum class BoundKind { Inclusive, Exclusive };

// Change ids from a lower bound (inclusive) to an upper bound (exclusive);
// either bound may be missing (RowIdType::Infinity). Violated preconditions
// only reach the assertion hook.
class ChangeIdRange {
public:
    ChangeIdRange() = default;
    ChangeIdRange(ChangeId lowerBound, ChangeId upperBound, BoundKind upperKind);
    static ChangeIdRange Unbounded();

    bool HasLowerBound() const { return m_lower != RowIdType::Infinity; }
    bool HasUpperBound() const { return m_upper != RowIdType::Infinity; }
    bool IsFinite() const { return HasLowerBound() && HasUpperBound(); }
    bool IsInfinite() const { return !HasLowerBound() && !HasUpperBound(); }
    bool IsEmpty() const { return IsFinite() && m_lower == m_upper; }
    ChangeId GetLowerBound() const { return m_lower; }
    ChangeId GetUpperBound(BoundKind kind = BoundKind::Exclusive) const;
    ChangeId GetSize() const { return IsFinite() ? m_upper - m_lower : RowIdType::Infinity; }
    ChangeId GetComparableLowerBound() const { return ComparableLower(m_lower); }
    ChangeId GetComparableUpperBound() const { return ComparableUpper(m_upper); }

    bool Contains(const ChangeIdRange& other) const;
    bool StartsWith(const ChangeIdRange& other) const;
    bool LiesAfter(const ChangeIdRange& other) const;
    bool LiesBefore(const ChangeIdRange& other) const;

    void SetLowerBound(ChangeId lowerBound);
    void ShiftLowerBound(int64_t delta);

    bool operator==(const ChangeIdRange& other) const;
    bool operator!=(const ChangeIdRange& other) const { return !(*this == other); }
    bool operator<(const ChangeIdRange& other) const;

    static ChangeId ComparableLower(ChangeId bound) { return bound == RowIdType::Infinity ? -1 : bound - 1; }
    static ChangeId ComparableUpper(ChangeId bound) {
        return bound == RowIdType::Infinity ? RowIdType::MaxValue : bound - 1;
    }

private:
    // Reports every broken invariant; true when all hold.
    bool CheckInvariants() const;

    ChangeId m_lower = RowIdType::MinValue;
    ChangeId m_upper = RowIdType::MinValue;
};

std::ostream& operator<<(std::ostream& stream, const ChangeIdRange& range);

// The position of a log: its revision and the first change id not stored yet.
struct ChangeLogHead {
    int32_t Revision = 0;
    ChangeId Head = 0;

    bool IsSpecified() const { return Revision != 0 && Head != 0; }
    bool operator==(const ChangeLogHead& other) const = default;
    bool operator<(const ChangeLogHead& other) const {
        return Revision != other.Revision ? Revision < other.Revision : Head < other.Head;
    }
    bool operator>=(const ChangeLogHead& other) const { return !(*this < other); }
};

std::ostream& operator<<(std::ostream& stream, const ChangeLogHead& head);

// One revision of a remote log: its base folder's leaf name and number.
struct LogRevision {
    std::string Name;
    int32_t Number = Constants::MinRevision;
};

std::ostream& operator<<(std::ostream& stream, const LogRevision& revision);

// One chunk: the change ids it covers, how its producer compressed its bytes
// (0 none, 1 zlib, 2 gzip) and the producer's discriminator, kept unread.
struct ChunkInfo {
    DbChangeLog::ChangeIdRange ChangeIdRange;
    int32_t CompressionType = 0;
    uint32_t Discriminator = 0;

    bool operator==(const ChunkInfo& other) const;
    bool operator!=(const ChunkInfo& other) const { return !(*this == other); }
    bool operator<(const ChunkInfo& other) const;
};

std::ostream& operator<<(std::ostream& stream, const ChunkInfo& chunk);

// Text form of a value, as every message shows it.
template <typename T>
std::string ToText(const T& value);

}  // namespace DbChangeLog
