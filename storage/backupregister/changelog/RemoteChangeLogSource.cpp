/*
 * Reads a remote change log chunk by chunk under a read transaction that tracks how far the reader
 * has got. Begin compares the remote head, found by listing the log, with the locally kept head
 * and starts the current head at the kept one. ProduceChunks hands out an iterator whose every
 * chunk must begin at the current head and moves it to the chunk's end, and Commit stores the head
 * reached in the keeper. RemoteChunkIterator finds each next chunk by listing the log again. For a
 * read of the whole log from its first change, a complete minimized copy is read first, then the
 * historical log from that copy's end.
 */
#include "storage/backupregister/changelog/RemoteChangeLogSource.h"

#include <limits>

#include "base/MessageStream.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "core/util/BufferReadStream.h"
#include "storage/backupregister/changelog/CatalogFailureTranslation.h"
#include "storage/backupregister/changelog/MissingChunkRanges.h"
#include "storage/backupregister/changelog/RemoteLogNames.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/MemoryDataStreams.h"

namespace DbChangeLog {

namespace {

// Chunks of a first iterator, then of a second one once the first has ended.
class ConcatenatedChunkIterator : public IChunkIterator {
public:
    ConcatenatedChunkIterator(std::unique_ptr<IChunkIterator> first, std::unique_ptr<IChunkIterator> second)
        : m_first(std::move(first)), m_second(std::move(second)) {}
    // Once the first iterator reports its end it is released, so later calls go straight to the
    // second and the first is never asked again.
    bool Next(std::unique_ptr<IContentReadStream>& chunk, ChunkInfo& info) override {
        if (m_first) {
            if (m_first->Next(chunk, info)) {
                return true;
            }
            m_first.reset();
        }
        return m_second->Next(chunk, info);
    }

private:
    std::unique_ptr<IChunkIterator> m_first;
    std::unique_ptr<IChunkIterator> m_second;
};

// Moves the read transaction's head with every chunk handed out.
class HeadAdvancingChunkIterator : public IChunkIterator {
public:
    HeadAdvancingChunkIterator(std::unique_ptr<IChunkIterator> inner, RemoteReadTransaction& transaction)
        : m_inner(std::move(inner)), m_transaction(transaction) {}
    // Every chunk must start exactly where the transaction's head stands, so a gap or an overlap
    // fails the assertion. Example: with the head at 10, a chunk [10,15) moves the head to 15.
    bool Next(std::unique_ptr<IContentReadStream>& chunk, ChunkInfo& info) override {
        // Failures are translated here because the caller pulls chunks after ProduceChunks, and
        // its own translation, has already returned.
        return TranslateCatalogFailures([&] {
            if (!m_inner->Next(chunk, info)) {
                return false;
            }
            if (info.ChangeIdRange.GetLowerBound() != m_transaction.GetCurrentHead()) {
                QUINDLE_ASSERT_TEXT("chunkInfo.ChangeIdRange.GetLowerBound() == m_transaction.GetCurrentHead()");
            }
            m_transaction.SetCurrentHead(info.ChangeIdRange.GetUpperBound());
            return true;
        });
    }

private:
    std::unique_ptr<IChunkIterator> m_inner;
    RemoteReadTransaction& m_transaction;
};

}  // namespace

RemoteReadTransaction::RemoteReadTransaction(ICatalog& catalog, IChangeLogHeadKeeper& headKeeper,
                                             RemoteBasePathResolver& resolver, uint64_t attemptsLimit)
    : m_catalog(catalog), m_headKeeper(headKeeper), m_resolver(resolver), m_attemptsLimit(attemptsLimit) {}

void RemoteReadTransaction::Begin() {
    TranslateCatalogFailures([&] {
        if (m_active) {
            throw Exception("No active change log transaction is expected");
        }
        // The revision comes from the resolver, and the head from listing the log under the
        // resolver's current base path.
        const ChangeLogHead remote{
            m_resolver.GetRevision().Number,
            GetRemoteHead(SortingCatalogLister(&m_catalog, m_resolver.GetBasePath(), m_attemptsLimit))};
        const ChangeLogHead kept = m_headKeeper.GetHead();
        // A kept head still at the start may follow the log into a newer revision.
        if ((kept.Revision < remote.Revision && kept.Head != Constants::MinChangeId) ||
            remote.Revision < kept.Revision) {
            // Example: a kept head at 50 in revision 1 against remote revision 2 conflicts, while
            // a kept head still at MinChangeId in revision 1 passes and goes on to read revision 2
            // from its start.
            throw ConflictException((MessageStream() << "Remote head " << ToText(remote) << " and locally kept head "
                                                     << ToText(kept) << " have different revisions")
                                        .GetText());
        }
        // A kept head behind the remote one is fine, because reading chunks catches it up. A kept
        // head beyond it means the reader holds changes that the remote log does not show.
        if (remote.Head < kept.Head) {
            throw ConflictException((MessageStream() << "Locally kept head " << ToText(kept)
                                                     << " is greater than remote head " << ToText(remote))
                                        .GetText());
        }
        // The revision is taken from the remote head, so a kept head at the start moves into the
        // newer revision. The base copy lets Commit check that the head never went back.
        m_currentHead = ChangeLogHead{remote.Revision, kept.Head};
        m_baseTransactionHead = m_currentHead;
        m_active = true;
    });
}

void RemoteReadTransaction::Commit() {
    if (!m_active) {
        throw Exception("Active change log transaction is expected");
    }
    if (m_currentHead < m_baseTransactionHead) {
        QUINDLE_ASSERT_TEXT("m_currentHead >= m_baseTransactionHead");
    }
    // Only a commit writes the head to the keeper. After a rollback the next Begin starts again
    // from the old kept head, so the same chunks are read again.
    m_headKeeper.SetHead(m_currentHead);
    m_currentHead = ChangeLogHead{};
    m_baseTransactionHead = ChangeLogHead{};
    m_active = false;
}

void RemoteReadTransaction::Rollback() {
    if (!m_active) {
        throw Exception("Active change log transaction is expected");
    }
    m_currentHead = ChangeLogHead{};
    m_baseTransactionHead = ChangeLogHead{};
    m_active = false;
}

ChangeId RemoteReadTransaction::GetCurrentHead() const {
    QUINDLE_ASSERT(IsActive());
    return m_currentHead.Head;
}

// Heads only move forward; setting the same head again is allowed.
void RemoteReadTransaction::SetCurrentHead(ChangeId newHead) {
    QUINDLE_ASSERT(IsActive());
    if (m_currentHead.Head > newHead) {
        QUINDLE_ASSERT_TEXT("m_currentHead.Head <= newHead");
    }
    m_currentHead.Head = newHead;
}

RemoteChunkIterator::RemoteChunkIterator(CatalogPtr catalog, SharedPath logPath, const ChangeIdRange& range,
                                         uint64_t attemptsLimit)
    : m_catalog(std::move(catalog)), m_logPath(std::move(logPath)), m_attemptsLimit(attemptsLimit), m_remaining(range) {}

// Each call lists the log afresh. It asks the group enumerator for groups in descending order,
// bounded by the remaining lower bound, searches only the first group it yields, and scans that
// group's chunk files in ascending name order, which is ascending id order.
bool RemoteChunkIterator::Next(std::unique_ptr<IContentReadStream>& chunk, ChunkInfo& info) {
    // The stream is cleared first, so a false return or a throw never leaves the previous chunk in
    // place.
    chunk.reset();
    const SortingCatalogLister lister(m_catalog.get(), m_logPath, m_attemptsLimit);
    auto groups = CreateChangeGroupEnumerator(
        lister, Descending, ChangeIdRange(RowIdType::Infinity, m_remaining.GetLowerBound(), BoundKind::Inclusive));
    ChangeId first = 0;
    SharedPath groupPath;
    if (groups && groups->Next(first, groupPath)) {
        for (const FileInfo& entry : lister(groupPath, Ascending)) {
            if (entry.IsDirectory) {
                continue;
            }
            const std::optional<ChunkInfo> found = ParseChunkFileName(entry.Name);
            if (!found) {
                continue;
            }
            const ChangeIdRange& range = found->ChangeIdRange;
            // Chunks lying wholly before the remaining range have been handed out already.
            if (m_remaining.LiesAfter(range)) {
                continue;
            }
            // A chunk starting at or past the range's end ends the search. With an open-ended
            // range this never stops the scan.
            if (m_remaining.HasUpperBound() && range.GetLowerBound() >= m_remaining.GetUpperBound()) {
                break;
            }
            // What is left is a chunk reaching into the range. Example: with the range remaining
            // from 10, a chunk [8,12) is not skipped above but does not start at 10, so it
            // conflicts.
            if (!m_remaining.StartsWith(range)) {
                throw ConflictException((MessageStream() << "Chunk " << ToText(m_remaining) << " intersects with "
                                                         << ToText(range))
                                            .GetText());
            }
            // An empty chunk file is refused rather than handed out as a chunk with no content.
            if (entry.Size == 0) {
                throw Exception((MessageStream() << "Unable to produce chunk " << ToText(*found) << " with no data")
                                    .GetText());
            }
            chunk = std::make_unique<BufferReadStream>(ReadChunkFile(m_logPath / groupPath / entry.Name, entry.Size));
            info = *found;
            // Example: the remaining range [10,∞) becomes [15,∞) after a chunk [10,15) of size 5.
            m_remaining.ShiftLowerBound(range.GetSize());
            return true;
        }
    }
    // When no chunk is found, a lower bound below the remote head means a hole in the log and
    // fails. At or above the head, the reader has reached the end of what was written, and the
    // call returns false.
    const ChangeId head = GetRemoteHead(lister);
    if (m_remaining.GetLowerBound() < head) {
        throw Exception((MessageStream() << "Chunk " << ToText(m_remaining) << " is missing (and below #" << head
                                         << ")")
                            .GetText());
    }
    return false;
}

SharedByteVector RemoteChunkIterator::ReadChunkFile(const SharedPath& path, uint64_t size) {
    // The size is passed on as a signed 64-bit count, so larger listed sizes are refused before
    // any read.
    if (size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        throw Exception((MessageStream() << "Chunk size " << size << " of " << path.String() << " is too large")
                            .GetText());
    }
    // Grows with what arrives rather than trusting the listed size up front.
    auto bytes = std::make_shared<ByteVector>();
    DataStreamPtr reader = CreateFileReaderWithRetries(*m_catalog, path, m_attemptsLimit);
    // If the transfer fails, the reader is closed before the transfer's exception is rethrown
    // unchanged.
    try {
        auto target = std::make_shared<VectorWriteStream>(path.Leaf(), *bytes);
        TransferWithRetries(reader, target, static_cast<int64_t>(size), m_attemptsLimit);
    } catch (const std::exception&) {
        CloseStreamQuietly(reader, m_attemptsLimit);
        throw;
    }
    CloseStreamWithRetries(reader, m_attemptsLimit);
    // A byte count differing from the listed size fails the read, whether the file holds more or
    // fewer bytes.
    if (bytes->size() != size) {
        throw Exception((MessageStream() << "Chunk file " << path.String() << " holds " << bytes->size()
                                         << " bytes instead of the " << size << " listed")
                            .GetText());
    }
    return bytes;
}

// m_transaction keeps a reference to m_resolver, so m_resolver must stay declared before
// m_transaction to be built first.
RemoteChangeLogSource::RemoteChangeLogSource(std::string name, CatalogPtr catalog, const SharedPath& basePath,
                                             IChangeLogHeadKeeper& headKeeper)
    : m_name(name),
      m_catalog(catalog),
      m_resolver(name, catalog, basePath, headKeeper, ChangeLogHead{}, kChangeLogAttemptsLimit),
      m_transaction(*catalog, headKeeper, m_resolver, kChangeLogAttemptsLimit) {}

// The minimized folder is listed in descending name order, so its first entry is the highest log.
// That log is used only if its missing ranges are exactly one open-ended range. Example: a single
// missing range [500,∞) gives an end of 500, while [1,5) followed by [500,∞) rejects the
// candidate.
bool RemoteChangeLogSource::FindMinimizedLog(const SharedPath& basePath, SharedPath& path, ChangeId& end) {
    try {
        const SharedPath minimized = basePath / kMinimizedFolderName;
        const SortingCatalogLister lister(m_catalog.get(), minimized, kChangeLogAttemptsLimit);
        const std::vector<FileInfo> entries = lister(SharedPath(), Descending);
        if (entries.empty()) {
            return false;
        }
        const SharedPath candidate = minimized / entries.front().Name;
        RemoteMissingChunksIterator missing(*m_catalog, candidate, kChangeLogAttemptsLimit);
        ChangeIdRange first;
        ChangeIdRange second;
        if (!missing.Next(first) || first.HasUpperBound() || missing.Next(second)) {
            return false;
        }
        path = candidate;
        end = first.GetLowerBound();
        return true;
    } catch (const std::exception& error) {
        LogRecordStart(LogLevel::Warning) << "[RemoteChangeLogSource] " << "Failed to access minimized change log: "
                                          << error.what() << ". Defaulting to historical log.";
        return false;
    }
}

std::unique_ptr<IChunkIterator> RemoteChangeLogSource::ProduceChunks(const ChangeIdRange& range) {
    return TranslateCatalogFailures([&]() -> std::unique_ptr<IChunkIterator> {
        if (!m_transaction.IsActive()) {
            throw Exception("Active change log transaction is expected");
        }
        // Chunks must be asked for from where the transaction stands. Otherwise the head-advancing
        // iterator's assertion would fail on the first chunk.
        if (range.GetLowerBound() != m_transaction.GetCurrentHead()) {
            throw ConflictException((MessageStream() << "Asked to produce chunks in unexpected range " << ToText(range)
                                                     << " (expecting lower bound to be at "
                                                     << m_transaction.GetCurrentHead() << ")")
                                        .GetText());
        }
        const SharedPath basePath = m_resolver.GetBasePath();
        SharedPath minimizedPath;
        ChangeId minimizedEnd = 0;
        std::unique_ptr<IChunkIterator> chunks;
        // Only an open-ended read from the first change can use the minimized copy. The historical
        // part then starts exactly at the copy's end, so the two iterators join with no gap and no
        // overlap.
        if (range.GetLowerBound() == Constants::MinChangeId && !range.HasUpperBound() &&
            FindMinimizedLog(basePath, minimizedPath, minimizedEnd)) {
            LogRecordStart(LogLevel::Debug) << "[RemoteChangeLogSource] " << "Using minimized chunks from path: "
                                            << minimizedPath.String();
            chunks = std::make_unique<ConcatenatedChunkIterator>(
                std::make_unique<RemoteChunkIterator>(m_catalog, minimizedPath, range, kChangeLogAttemptsLimit),
                std::make_unique<RemoteChunkIterator>(
                    m_catalog, basePath, ChangeIdRange(minimizedEnd, RowIdType::Infinity, BoundKind::Exclusive),
                    kChangeLogAttemptsLimit));
        } else {
            chunks = std::make_unique<RemoteChunkIterator>(m_catalog, basePath, range, kChangeLogAttemptsLimit);
        }
        // The outer wrapper moves the transaction's head across both parts alike.
        return std::make_unique<HeadAdvancingChunkIterator>(std::move(chunks), m_transaction);
    });
}

}  // namespace DbChangeLog
