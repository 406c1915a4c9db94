#pragma once

#include <deque>
#include <set>
#include <vector>

#include "storage/backupregister/changelog/ChangeLogValues.h"
#include "storage/catalog/ICatalog.h"

namespace DbChangeLog {

// Writes one change group atomically towards readers: chunks go into a
// folder of a random name beside the group folder, which readers ignore;
// the commit checks that folder's content against what was written and
// found, and renames it to the group's name. A rename onto an existing name
// fails in the catalog, which separates two writers racing for one group.
class RemoteChangeGroupTransaction {
public:
    RemoteChangeGroupTransaction(ICatalog& catalog, SharedPath groupPath, const ChangeIdRange& groupRange,
                                 uint64_t attemptsLimit);
    // An open transaction is rolled back; a failure of that is logged.
    virtual ~RemoteChangeGroupTransaction();
    RemoteChangeGroupTransaction(const RemoteChangeGroupTransaction&) = delete;
    RemoteChangeGroupTransaction& operator=(const RemoteChangeGroupTransaction&) = delete;

    virtual void Begin();
    virtual void Commit();
    virtual void Rollback();
    void WriteChunk(const ChunkInfo& chunk, const std::vector<uint8_t>& content);

    bool IsActive() const { return m_isActive; }
    const std::deque<ChangeIdRange>& MissingRanges() const { return m_currentMissingChunkRanges; }
    const SharedPath& GetWorkingPath() const { return m_workingPath; }

private:
    bool IsNextMissingRange(const ChangeIdRange& range) const;
    void MoveToFreshWorkingPath();
    void Verify(bool checkMissingRanges, bool expectWrittenChunks);

    ICatalog& m_catalog;
    SharedPath m_groupPath;
    SharedPath m_workingPath;
    ChangeIdRange m_groupRange;
    uint64_t m_attemptsLimit;
    std::set<ChunkInfo> m_foundChunks;
    std::set<ChunkInfo> m_writtenChunks;
    std::deque<ChangeIdRange> m_currentMissingChunkRanges;
    bool m_isActive = false;
};

}  // namespace DbChangeLog
