#pragma once

#include <memory>
#include <string>

#include "storage/backupregister/changelog/RemoteBasePathResolver.h"
#include "storage/backupregister/changelog/RemoteChangeGroupTransaction.h"

namespace DbChangeLog {

// One write transaction per change group: it begins only when the remote
// head and the locally kept head agree, and its commit stores the new head.
class RemoteWriteTransaction : public IChangeLogTransaction {
public:
    RemoteWriteTransaction(std::string name, ICatalog& catalog, ChangeLogHead fakeHead,
                           IChangeLogHeadKeeper& headKeeper, RemoteBasePathResolver& resolver,
                           uint64_t attemptsLimit);

    void Begin() override;
    void Commit() override;
    void Rollback() override;
    bool IsActive() const override { return m_changeGroup != nullptr; }

    RemoteChangeGroupTransaction& GetChangeGroup();
    void SetCurrentHead(ChangeId newHead);
    const ChangeLogHead& GetCurrentHead() const { return m_currentHead; }

private:
    std::string m_name;
    ICatalog& m_catalog;
    ChangeLogHead m_fakeHead;
    IChangeLogHeadKeeper& m_headKeeper;
    RemoteBasePathResolver& m_resolver;
    uint64_t m_attemptsLimit;
    std::unique_ptr<RemoteChangeGroupTransaction> m_changeGroup;
    ChangeLogHead m_currentHead;
};

// The writing end of a remote change log: chunks handed over in change-id
// order inside a transaction become one new change group per transaction,
// in the log's actual revision.
class RemoteSink : public IChangeLogSink {
public:
    // A specified fake head: the revision never reported lower, a remote head
    // below it raised to it, no missing range reported below its head.
    RemoteSink(std::string name, CatalogPtr catalog, const SharedPath& basePath, ChangeLogHead fakeHead,
               bool firstRangeOnly, IChangeLogHeadKeeper& headKeeper);

    IChangeLogTransaction& GetTransaction() override { return m_transaction; }
    void ConsumeChunk(std::unique_ptr<IContentReadStream> chunk, const ChunkInfo& info) override;
    std::unique_ptr<IChangeIdRangeIterator> GetMissingChunks() override;
    std::string GetName() const override { return m_name; }
    void Invalidate() override;

private:
    std::string m_name;
    CatalogPtr m_catalog;
    ChangeLogHead m_fakeHead;
    bool m_firstRangeOnly;
    RemoteBasePathResolver m_resolver;
    RemoteWriteTransaction m_transaction;
};

}  // namespace DbChangeLog
