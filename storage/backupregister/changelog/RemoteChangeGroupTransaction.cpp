/*
 * Writes chunks into one remote change group inside a working folder. Begin moves an existing
 * bounded group aside and records its chunks and holes, or else creates an empty working folder.
 * WriteChunk must fill the highest hole from its lower bound upward. Commit or Rollback checks the
 * folder against the recorded and written chunk sets before the final rename or removal. A
 * transaction left active is rolled back by the destructor.
 */
#include "storage/backupregister/changelog/RemoteChangeGroupTransaction.h"

#include "base/MessageStream.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "storage/backupregister/changelog/ChangeLogExceptions.h"
#include "storage/backupregister/changelog/MissingChunkRanges.h"
#include "storage/backupregister/changelog/RemoteLogNames.h"
#include "storage/catalog/CatalogRetries.h"
#include "storage/catalog/MemoryDataStreams.h"
#include "storage/catalog/RemoveFolderRecursively.h"

namespace DbChangeLog {

RemoteChangeGroupTransaction::RemoteChangeGroupTransaction(ICatalog& catalog, SharedPath groupPath,
                                                           const ChangeIdRange& groupRange, uint64_t attemptsLimit)
    : m_catalog(catalog),
      m_groupPath(std::move(groupPath)),
      m_workingPath(TemporaryGroupPath(m_groupPath)),
      m_groupRange(groupRange),
      m_attemptsLimit(attemptsLimit) {}

RemoteChangeGroupTransaction::~RemoteChangeGroupTransaction() {
    if (!m_isActive) {
        return;
    }
    // A destructor must not throw, so a failed rollback is only logged. The qualified call runs
    // this class's Rollback.
    try {
        RemoteChangeGroupTransaction::Rollback();
    } catch (const std::exception& error) {
        LogRecordStart(LogLevel::Warning) << "Remote change group transaction rollback failed. Error: "
                                          << error.what();
    }
}

void RemoteChangeGroupTransaction::Begin() {
    // A second Begin is reported and ignored, leaving the active transaction's state as it is.
    if (m_isActive) {
        QUINDLE_ASSERT_TEXT("!m_isActive");
        return;
    }
    const SortingCatalogLister lister(&m_catalog, SharedPath(), m_attemptsLimit);
    m_foundChunks.clear();
    m_writtenChunks.clear();
    m_currentMissingChunkRanges.clear();
    // Only an existing bounded group is reopened. An unbounded group, or one without a folder,
    // starts empty with the whole group range as its single hole.
    if (m_groupRange.HasUpperBound() && FolderExistsWithRetries(m_catalog, m_groupPath, m_attemptsLimit)) {
        RenameFolderWithRetries(m_catalog, m_groupPath, m_workingPath, false, m_attemptsLimit);
        try {
            ComputeMissingRanges(lister, m_workingPath, m_groupRange, m_currentMissingChunkRanges, &m_foundChunks);
        } catch (const Exception&) {
            RenameFolderWithRetries(m_catalog, m_workingPath, m_groupPath, false, m_attemptsLimit);
            throw;
        }
    } else {
        CreateFolderWithRetries(m_catalog, m_workingPath, m_attemptsLimit);
        m_currentMissingChunkRanges.push_back(m_groupRange);
    }
    m_isActive = true;
}

bool RemoteChangeGroupTransaction::IsNextMissingRange(const ChangeIdRange& range) const {
    // Holes are kept in ascending order and filled from the back, so a chunk must start exactly
    // where the highest remaining hole starts. With holes [15, 20) and [30, 40), the next chunk
    // must begin at 30.
    return !m_currentMissingChunkRanges.empty() && m_currentMissingChunkRanges.back().StartsWith(range);
}

void RemoteChangeGroupTransaction::WriteChunk(const ChunkInfo& chunk, const std::vector<uint8_t>& content) {
    QUINDLE_ASSERT(m_isActive);
    QUINDLE_ASSERT(!content.empty());
    if (!IsNextMissingRange(chunk.ChangeIdRange)) {
        throw Exception((MessageStream() << "Chunk " << ToText(chunk.ChangeIdRange)
                                         << " is not the next missing chunk within " << ToText(m_groupRange))
                            .GetText());
    }
    const SharedPath path = m_workingPath / ChunkFileName(chunk);
    DataStreamPtr writer;
    try {
        writer = CreateFileWriterWithRetries(m_catalog, path, m_attemptsLimit);
        auto source = std::make_shared<MemoryReadStream>(content.data(), content.data() + content.size());
        TransferWithRetries(source, writer, static_cast<int64_t>(content.size()), m_attemptsLimit);
        CloseStreamWithRetries(writer, m_attemptsLimit);
    } catch (...) {
        CloseStreamQuietly(writer, m_attemptsLimit);
        throw;
    }
    // The written part is cut off the hole: after chunk [30, 35), [30, 40) becomes [35, 40); after
    // [35, 40), the hole is empty and is dropped.
    ChangeIdRange& last = m_currentMissingChunkRanges.back();
    last.SetLowerBound(chunk.ChangeIdRange.GetUpperBound());
    if (last.IsEmpty()) {
        m_currentMissingChunkRanges.pop_back();
    }
    m_writtenChunks.insert(chunk);
}

void RemoteChangeGroupTransaction::MoveToFreshWorkingPath() {
    const SharedPath fresh = TemporaryGroupPath(m_groupPath);
    RenameFolderWithRetries(m_catalog, m_workingPath, fresh, false, m_attemptsLimit);
    m_workingPath = fresh;
}

void RemoteChangeGroupTransaction::Commit() {
    if (!m_isActive) {
        QUINDLE_ASSERT_TEXT("m_isActive");
        throw Exception("Active change log transaction is expected");
    }
    // Renaming first takes the folder away from anything that still writes
    // into the old name before its content is checked.
    MoveToFreshWorkingPath();
    // A group with chunks must have no hole left, or only the tail of an unbounded group, and must
    // hold exactly the found and written chunks before it takes the group's name. With no chunks
    // at all, a bounded group fails the check because its one hole remains. If anything throws,
    // m_isActive stays true, so the destructor rolls back.
    if (!m_writtenChunks.empty() || !m_foundChunks.empty()) {
        Verify(true, true);
        RenameFolderWithRetries(m_catalog, m_workingPath, m_groupPath, false, m_attemptsLimit);
    } else {
        Verify(true, false);
        RemoveFolderWithRetries(m_catalog, m_workingPath, m_attemptsLimit);
    }
    m_isActive = false;
}

void RemoteChangeGroupTransaction::Rollback() {
    if (!m_isActive) {
        QUINDLE_ASSERT_TEXT("m_isActive");
        throw Exception("Active change log transaction is expected");
    }
    MoveToFreshWorkingPath();
    // A reopened group loses only the chunks this transaction wrote. It must then hold exactly the
    // chunks found at Begin before it is renamed back.
    if (!m_foundChunks.empty()) {
        for (const ChunkInfo& chunk : m_writtenChunks) {
            RemoveFileWithRetries(m_catalog, m_workingPath / ChunkFileName(chunk), m_attemptsLimit);
        }
        Verify(false, false);
        RenameFolderWithRetries(m_catalog, m_workingPath, m_groupPath, false, m_attemptsLimit);
    } else {
        // A new group must hold exactly the written chunks before its folder is removed.
        Verify(false, true);
        // The folder still holds the chunks written; catalogs remove empty
        // folders only, so it goes entry by entry.
        RemoveFolderRecursively(m_catalog, m_workingPath, m_attemptsLimit);
    }
    m_isActive = false;
}

void RemoteChangeGroupTransaction::Verify(bool checkMissingRanges, bool expectWrittenChunks) {
    const SortingCatalogLister lister(&m_catalog, SharedPath(), m_attemptsLimit);
    std::deque<ChangeIdRange> missing;
    std::set<ChunkInfo> actual;
    ComputeMissingRanges(lister, m_workingPath, m_groupRange, missing, &actual);
    if (checkMissingRanges) {
        // A bounded group may have no hole left. An unbounded group always keeps its tail to +inf,
        // so exactly one hole is allowed.
        const size_t allowed = m_groupRange.HasUpperBound() ? 0 : 1;
        if (missing.size() != allowed) {
            throw TransactionInconsistencyException((MessageStream() << "Change group " << ToText(m_groupRange)
                                                                     << " still contains " << missing.size()
                                                                     << " missing chunk(s)")
                                                        .GetText());
        }
    }
    std::set<ChunkInfo> expected = m_foundChunks;
    if (expectWrittenChunks) {
        expected.insert(m_writtenChunks.begin(), m_writtenChunks.end());
    }
    // Both sets use ChunkInfo's order, so they are walked side by side and the first differing
    // pair decides: a smaller or surplus actual chunk is unexpected, otherwise the expected chunk
    // is missing. For example, expected {A, B} against actual {A, C} with B < C reports B as
    // missing.
    auto e = expected.begin();
    auto a = actual.begin();
    for (; e != expected.end() || a != actual.end(); ++e, ++a) {
        if (e != expected.end() && a != actual.end() && *e == *a) {
            continue;
        }
        if (a != actual.end() && (e == expected.end() || *a < *e)) {
            throw TransactionInconsistencyException((MessageStream() << "Change group " << ToText(m_groupRange)
                                                                     << " contains unexpected chunk " << ToText(*a))
                                                        .GetText());
        }
        throw TransactionInconsistencyException((MessageStream() << "Change group " << ToText(m_groupRange)
                                                                 << " does not contain expected chunk " << ToText(*e))
                                                    .GetText());
    }
}

}  // namespace DbChangeLog
