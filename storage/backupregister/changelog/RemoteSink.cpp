/*
 * Writes a remote change log under a write transaction that holds one change group transaction
 * open. Begin takes the remote head, raised to a fake head when that is higher, requires the
 * locally kept head to equal it, and opens a group starting at that head. Each ConsumeChunk writes
 * one chunk into that group and moves the current head to the chunk's end. Commit commits the
 * group before storing the head in the keeper. GetMissingChunks reports the remote log's missing
 * ranges, optionally cut to the first range and to what lies above the fake head. Invalidate calls
 * the resolver's Revise.
 */
#include "storage/backupregister/changelog/RemoteSink.h"

#include "base/MessageStream.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "storage/backupregister/changelog/CatalogFailureTranslation.h"
#include "storage/backupregister/changelog/MissingChunkRanges.h"
#include "storage/backupregister/changelog/RemoteLogNames.h"

namespace DbChangeLog {

namespace {

// Ends after the first range.
class FirstRangeOnlyIterator : public IChangeIdRangeIterator {
public:
    explicit FirstRangeOnlyIterator(std::unique_ptr<IChangeIdRangeIterator> inner) : m_inner(std::move(inner)) {}
    // Only the first call reaches the inner iterator; later calls end without asking it.
    bool Next(ChangeIdRange& range) override {
        if (m_done) {
            return false;
        }
        m_done = true;
        return m_inner->Next(range);
    }

private:
    std::unique_ptr<IChangeIdRangeIterator> m_inner;
    bool m_done = false;
};

// Hides what lies below the fake head's change id.
class AboveFakeHeadIterator : public IChangeIdRangeIterator {
public:
    AboveFakeHeadIterator(std::unique_ptr<IChangeIdRangeIterator> inner, ChangeId fakeHead)
        : m_inner(std::move(inner)), m_fakeHead(fakeHead) {}
    // A range lying wholly at or below the fake head ends the iteration. A range reaching across
    // the fake head is cut to start there and is the last one reported. Example: with fake head
    // 100, inner ranges [150,200) then [50,120) give [150,200) and [100,120), then the iteration
    // ends.
    bool Next(ChangeIdRange& range) override {
        if (m_done) {
            return false;
        }
        ChangeIdRange next;
        if (!m_inner->Next(next)) {
            m_done = true;
            return false;
        }
        if (next.HasUpperBound() && next.GetUpperBound() <= m_fakeHead) {
            m_done = true;
            return false;
        }
        if (next.GetLowerBound() <= m_fakeHead) {
            next.SetLowerBound(m_fakeHead);
            m_done = true;
        }
        range = next;
        return true;
    }

private:
    std::unique_ptr<IChangeIdRangeIterator> m_inner;
    ChangeId m_fakeHead;
    bool m_done = false;
};

// Translates the catalog failures of the iterator it wraps.
class TranslatingRangeIterator : public IChangeIdRangeIterator {
public:
    explicit TranslatingRangeIterator(std::unique_ptr<IChangeIdRangeIterator> inner) : m_inner(std::move(inner)) {}
    // This wrapper applies when the caller pulls ranges, after GetMissingChunks and its own
    // translation have returned.
    bool Next(ChangeIdRange& range) override {
        return TranslateCatalogFailures([&] { return m_inner->Next(range); });
    }

private:
    std::unique_ptr<IChangeIdRangeIterator> m_inner;
};

}  // namespace

RemoteWriteTransaction::RemoteWriteTransaction(std::string name, ICatalog& catalog, ChangeLogHead fakeHead,
                                               IChangeLogHeadKeeper& headKeeper, RemoteBasePathResolver& resolver,
                                               uint64_t attemptsLimit)
    : m_name(std::move(name)),
      m_catalog(catalog),
      m_fakeHead(fakeHead),
      m_headKeeper(headKeeper),
      m_resolver(resolver),
      m_attemptsLimit(attemptsLimit) {}

void RemoteWriteTransaction::Begin() {
    TranslateCatalogFailures([&] {
        if (IsActive()) {
            throw Exception("No active change log transaction is expected");
        }
        const SharedPath basePath = m_resolver.GetBasePath();
        ChangeLogHead remote{m_resolver.GetRevision().Number,
                             GetRemoteHead(SortingCatalogLister(&m_catalog, basePath, m_attemptsLimit))};
        // A specified fake head above the remote head stands in for it, so writing starts at the
        // fake head.
        if (m_fakeHead.IsSpecified() && remote < m_fakeHead) {
            remote = m_fakeHead;
        }
        const ChangeLogHead kept = m_headKeeper.GetHead();
        // Both mismatches fail, with different exceptions. Example: remote 40 against kept 30 is a
        // conflict, and remote 30 against kept 40 is a deficiency.
        if (kept < remote) {
            throw ConflictException((MessageStream() << "Remote head " << ToText(remote)
                                                     << " is greater than locally kept head " << ToText(kept))
                                        .GetText());
        }
        if (remote < kept) {
            throw DeficiencyException((MessageStream() << "Locally kept head " << ToText(kept)
                                                       << " is greater than remote head " << ToText(remote))
                                          .GetText());
        }
        // The new group is named by the head it starts at and has no upper bound. It is kept only
        // after its Begin succeeds; a group whose Begin throws is destroyed here.
        auto group = std::make_unique<RemoteChangeGroupTransaction>(
            m_catalog, basePath / ChangeGroupPath(remote.Head),
            ChangeIdRange(remote.Head, RowIdType::Infinity, BoundKind::Exclusive), m_attemptsLimit);
        group->Begin();
        m_changeGroup = std::move(group);
        m_currentHead = remote;
    });
}

void RemoteWriteTransaction::Commit() {
    TranslateCatalogFailures([&] {
        if (!IsActive()) {
            throw Exception("Active change log transaction is expected");
        }
        try {
            // The head is stored only after the group commit succeeds. If the commit throws, the
            // group and current head stay as they were.
            m_changeGroup->Commit();
        } catch (const TransactionInconsistencyException& error) {
            LogRecordStart(LogLevel::Error) << "[RemoteWriteTransaction] [" << m_name << "] "
                                            << "Commit failed: " << error.what();
            throw;
        }
        m_changeGroup.reset();
        // Begin required the kept head to equal the start head, so at this point only an advance
        // within the same revision is expected.
        const ChangeLogHead kept = m_headKeeper.GetHead();
        if (m_currentHead.Revision != kept.Revision) {
            QUINDLE_ASSERT_TEXT("remoteHead.Revision == keptHead.Revision");
        }
        if (m_currentHead.Head < kept.Head) {
            QUINDLE_ASSERT_TEXT("remoteHead.Head >= keptHead.Head");
        }
        m_headKeeper.SetHead(m_currentHead);
        m_currentHead = ChangeLogHead{};
    });
}

void RemoteWriteTransaction::Rollback() {
    TranslateCatalogFailures([&] {
        if (!IsActive()) {
            throw Exception("Active change log transaction is expected");
        }
        try {
            // A rollback leaves the kept head untouched, so the next Begin starts from the same
            // head.
            m_changeGroup->Rollback();
        } catch (const TransactionInconsistencyException& error) {
            LogRecordStart(LogLevel::Error) << "[RemoteWriteTransaction] [" << m_name << "] "
                                            << "Rollback failed: " << error.what();
            throw;
        }
        m_changeGroup.reset();
        m_currentHead = ChangeLogHead{};
    });
}

RemoteChangeGroupTransaction& RemoteWriteTransaction::GetChangeGroup() {
    QUINDLE_ASSERT(IsActive());
    return *m_changeGroup;
}

void RemoteWriteTransaction::SetCurrentHead(ChangeId newHead) {
    if (!IsActive()) {
        QUINDLE_ASSERT_TEXT("IsActive()");
    }
    if (m_currentHead.Head > newHead) {
        QUINDLE_ASSERT_TEXT("m_currentHead.Head <= newHead");
    }
    m_currentHead.Head = newHead;
}

// m_transaction keeps a reference to m_resolver, so m_resolver must stay declared before
// m_transaction.
RemoteSink::RemoteSink(std::string name, CatalogPtr catalog, const SharedPath& basePath, ChangeLogHead fakeHead,
                       bool firstRangeOnly, IChangeLogHeadKeeper& headKeeper)
    : m_name(name),
      m_catalog(catalog),
      m_fakeHead(fakeHead),
      m_firstRangeOnly(firstRangeOnly),
      m_resolver(name, catalog, basePath, headKeeper, fakeHead, kChangeLogAttemptsLimit),
      m_transaction(name, *catalog, fakeHead, headKeeper, m_resolver, kChangeLogAttemptsLimit) {}

void RemoteSink::ConsumeChunk(std::unique_ptr<IContentReadStream> chunk, const ChunkInfo& info) {
    TranslateCatalogFailures([&] {
        if (!m_transaction.IsActive()) {
            throw Exception("Active change log transaction is expected");
        }
        // The chunk is read fully into memory first, and an empty one is refused before anything
        // reaches the group.
        const SharedByteVector bytes = ReadStreamToBuffer(std::move(chunk));
        if (!bytes || bytes->empty()) {
            throw Exception((MessageStream() << "Unable to consume chunk " << ToText(info) << " with no data")
                                .GetText());
        }
        m_transaction.GetChangeGroup().WriteChunk(info, *bytes);
        // Moving the head to the chunk's end lets Commit store where the written chunks end.
        m_transaction.SetCurrentHead(info.ChangeIdRange.GetUpperBound());
    });
}

std::unique_ptr<IChangeIdRangeIterator> RemoteSink::GetMissingChunks() {
    return TranslateCatalogFailures([&]() -> std::unique_ptr<IChangeIdRangeIterator> {
        std::unique_ptr<IChangeIdRangeIterator> ranges =
            std::make_unique<RemoteMissingChunksIterator>(*m_catalog, m_resolver.GetBasePath(), kChangeLogAttemptsLimit);
        if (m_firstRangeOnly) {
            ranges = std::make_unique<FirstRangeOnlyIterator>(std::move(ranges));
        }
        if (m_fakeHead.IsSpecified()) {
            ranges = std::make_unique<AboveFakeHeadIterator>(std::move(ranges), m_fakeHead.Head);
        }
        return std::make_unique<TranslatingRangeIterator>(std::move(ranges));
    });
}

void RemoteSink::Invalidate() {
    TranslateCatalogFailures([&] {
        LogRecordStart(LogLevel::Warning) << "[RemoteSink] [" << m_name << "] " << "Change log is being invalidated";
        m_resolver.Revise();
    });
}

}  // namespace DbChangeLog
