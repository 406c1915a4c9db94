/*
 * Finds the change-id ranges a remote log lacks by reading the chunk file names in its change
 * groups. ComputeMissingRanges scans one group. GetRemoteHead applies it to the newest group only.
 * The iterator walks the groups newest first, gives each group the range up to the previous
 * group's start, and hands out the holes from the top down.
 */
#include "storage/backupregister/changelog/MissingChunkRanges.h"

#include "base/MessageStream.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "storage/backupregister/changelog/ChangeLogExceptions.h"
#include "storage/backupregister/changelog/RemoteLogNames.h"

namespace DbChangeLog {

void ComputeMissingRanges(const SortingCatalogLister& lister, const SharedPath& groupPath,
                          const ChangeIdRange& groupRange, std::deque<ChangeIdRange>& missingRanges,
                          std::set<ChunkInfo>* foundChunks) {
    // expected is the first id not yet covered, and a gap before a chunk is a hole. For group [10,
    // 40) with chunks [10, 20) and [25, 30), this yields [20, 25) and then [30, 40).
    ChangeId expected = groupRange.GetLowerBound();
    for (const FileInfo& entry : lister(groupPath, Ascending)) {
        if (entry.IsDirectory) {
            continue;
        }
        const std::optional<ChunkInfo> chunk = ParseChunkFileName(entry.Name);
        if (!chunk) {
            LogRecordStart(LogLevel::Debug) << "Skipping \"" << entry.Name << "\" in change group "
                                            << groupPath.String() << ": not a chunk file name";
            continue;
        }
        if (foundChunks != nullptr) {
            foundChunks->insert(*chunk);
        }
        const ChangeIdRange& range = chunk->ChangeIdRange;
        if (!groupRange.Contains(range)) {
            throw Exception((MessageStream() << "Remote contains chunk outside of its change group ("
                                             << ToText(groupRange) << " vs. " << ToText(range) << ")")
                                .GetText());
        }
        // A chunk starting below expected overlaps the chunk before it in listing order.
        if (range.GetLowerBound() < expected) {
            throw Exception((MessageStream() << "Remote contains chunk with unexpected lower bound (" << expected
                                             << " vs. " << range.GetLowerBound() << ")")
                                .GetText());
        }
        if (range.GetLowerBound() != expected) {
            missingRanges.emplace_back(expected, range.GetLowerBound(), BoundKind::Exclusive);
        }
        expected = range.GetUpperBound();
    }
    // A group without an upper bound always gets a tail [expected, +inf). A bounded group gets a
    // tail only when its last chunk stops short of the bound.
    if (groupRange.HasUpperBound() && expected == groupRange.GetUpperBound()) {
        return;
    }
    missingRanges.emplace_back(expected, groupRange.GetUpperBound(), BoundKind::Exclusive);
}

ChangeId GetRemoteHead(const SortingCatalogLister& lister) {
    auto groups = CreateChangeGroupEnumerator(lister, Descending, ChangeIdRange::Unbounded());
    ChangeId first = 0;
    SharedPath path;
    if (!groups || !groups->Next(first, path)) {
        return Constants::MinChangeId;
    }
    std::deque<ChangeIdRange> missing;
    // With an unbounded upper end, the last missing range is the tail after the group's last
    // chunk, so its lower bound is the head. For a group starting at 100 with chunks [100, 150)
    // and [150, 160), the head is 160.
    ComputeMissingRanges(lister, path, ChangeIdRange(first, RowIdType::Infinity, BoundKind::Exclusive), missing);
    if (missing.empty()) {
        // An unbounded scan always appends a tail, so an empty result is only reported and falls
        // back to the group's start.
        QUINDLE_ASSERT_TEXT("!missingRanges.empty()");
        return first;
    }
    return missing.back().GetLowerBound();
}

RemoteMissingChunksIterator::RemoteMissingChunksIterator(ICatalog& catalog, const SharedPath& basePath,
                                                         uint64_t attemptsLimit)
    : m_lister(&catalog, basePath, attemptsLimit),
      m_groups(CreateChangeGroupEnumerator(m_lister, Descending, ChangeIdRange::Unbounded())) {}

bool RemoteMissingChunksIterator::Next(ChangeIdRange& range) {
    // A refill adds nothing when a bounded group is fully covered, so it repeats until ranges
    // arrive or the groups run out.
    while (m_missingChunkRanges.empty()) {
        if (!Refill()) {
            return false;
        }
    }
    // Ranges are appended in ascending order, so taking from the back hands out the highest first.
    range = m_missingChunkRanges.back();
    m_missingChunkRanges.pop_back();
    return true;
}

bool RemoteMissingChunksIterator::Refill() {
    if (!m_missingChunkRanges.empty()) {
        QUINDLE_ASSERT_TEXT("m_missingChunkRanges.empty()");
    }
    ChangeId first = 0;
    SharedPath path;
    if (m_groups && m_groups->Next(first, path)) {
        // The newest group runs to +inf because m_upperEnd starts as Infinity. Each older group
        // ends where the group read before it starts.
        ComputeMissingRanges(m_lister, path, ChangeIdRange(first, m_upperEnd, BoundKind::Exclusive),
                             m_missingChunkRanges);
        m_upperEnd = first;
        return true;
    }
    // After the last group, the ids below the oldest group's start are missing. A log with no
    // groups yields [1, +inf) here, once.
    if (m_upperEnd != Constants::MinChangeId) {
        m_missingChunkRanges.emplace_back(Constants::MinChangeId, m_upperEnd, BoundKind::Exclusive);
        m_upperEnd = Constants::MinChangeId;
        return true;
    }
    return false;
}

}  // namespace DbChangeLog

