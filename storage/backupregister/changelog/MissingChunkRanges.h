#pragma once

#include <deque>
#include <memory>
#include <set>

#include "storage/backupregister/changelog/ChangeGroupEnumerator.h"
#include "storage/backupregister/changelog/IChangeLog.h"

namespace DbChangeLog {

// Every retried catalog call of the change-log classes gets this limit.
inline constexpr uint64_t kChangeLogAttemptsLimit = 5;

// Reads one change group and appends, in ascending order, the ranges of
// the group's range that no chunk covers; also checks that every chunk
// lies inside the group and that no two overlap.
void ComputeMissingRanges(const SortingCatalogLister& lister, const SharedPath& groupPath,
                          const ChangeIdRange& groupRange, std::deque<ChangeIdRange>& missingRanges,
                          std::set<ChunkInfo>* foundChunks = nullptr);

// The first change id that the log holds no chunk for after its last chunk;
// 1 for a log without groups.
ChangeId GetRemoteHead(const SortingCatalogLister& lister);

// The ranges a remote log lacks, newest first: above the newest group's
// last chunk, the holes of each group from the top down, and below the
// oldest group.
class RemoteMissingChunksIterator : public IChangeIdRangeIterator {
public:
    RemoteMissingChunksIterator(ICatalog& catalog, const SharedPath& basePath, uint64_t attemptsLimit);
    bool Next(ChangeIdRange& range) override;

private:
    bool Refill();

    SortingCatalogLister m_lister;
    std::unique_ptr<ChangeGroupEnumerator> m_groups;
    ChangeId m_upperEnd = RowIdType::Infinity;
    std::deque<ChangeIdRange> m_missingChunkRanges;
};

}  // namespace DbChangeLog
