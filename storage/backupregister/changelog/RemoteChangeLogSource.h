#pragma once

#include <memory>
#include <string>

#include "storage/backupregister/changelog/RemoteBasePathResolver.h"

namespace DbChangeLog {

// The read transaction: begins at the locally kept head, moves with the
// chunks handed out, and its commit stores the head reached.
class RemoteReadTransaction : public IChangeLogTransaction {
public:
    RemoteReadTransaction(ICatalog& catalog, IChangeLogHeadKeeper& headKeeper, RemoteBasePathResolver& resolver,
                          uint64_t attemptsLimit);

    void Begin() override;
    void Commit() override;
    void Rollback() override;
    bool IsActive() const override { return m_active; }

    ChangeId GetCurrentHead() const;
    void SetCurrentHead(ChangeId newHead);

private:
    ICatalog& m_catalog;
    IChangeLogHeadKeeper& m_headKeeper;
    RemoteBasePathResolver& m_resolver;
    uint64_t m_attemptsLimit;
    bool m_active = false;
    ChangeLogHead m_currentHead;
    ChangeLogHead m_baseTransactionHead;
};

// Reads one stored log folder's chunks in order from the lower bound of a range.
class RemoteChunkIterator : public IChunkIterator {
public:
    RemoteChunkIterator(CatalogPtr catalog, SharedPath logPath, const ChangeIdRange& range, uint64_t attemptsLimit);
    bool Next(std::unique_ptr<IContentReadStream>& chunk, ChunkInfo& info) override;

private:
    SharedByteVector ReadChunkFile(const SharedPath& path, uint64_t size);

    CatalogPtr m_catalog;
    SharedPath m_logPath;
    uint64_t m_attemptsLimit;
    ChangeIdRange m_remaining;
};

// The reading end of a remote change log. Asked for the whole log from its
// first change, it prefers a complete minimized copy of the log's beginning
// and goes on with the historical log after that copy's end.
class RemoteChangeLogSource : public IChangeLogSource {
public:
    RemoteChangeLogSource(std::string name, CatalogPtr catalog, const SharedPath& basePath,
                          IChangeLogHeadKeeper& headKeeper);

    IChangeLogTransaction& GetTransaction() override { return m_transaction; }
    std::unique_ptr<IChunkIterator> ProduceChunks(const ChangeIdRange& range) override;
    std::string GetName() const override { return m_name; }

private:
    // The highest minimized log and its end, when it holds every change from 1.
    bool FindMinimizedLog(const SharedPath& basePath, SharedPath& path, ChangeId& end);

    std::string m_name;
    CatalogPtr m_catalog;
    RemoteBasePathResolver m_resolver;
    RemoteReadTransaction m_transaction;
};

}  // namespace DbChangeLog
