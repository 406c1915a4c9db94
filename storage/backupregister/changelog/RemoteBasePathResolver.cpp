/*
 * Finds the current revision folder of one remote log and moves the log to a new revision. The
 * revision is looked up once and then cached. ChangeRevision creates the new folder first, then
 * resets the locally kept head to that revision at change id 1, and only then updates the cache,
 * so a failed folder creation leaves the head file unchanged.
 */
#include "storage/backupregister/changelog/RemoteBasePathResolver.h"

#include <algorithm>

#include "core/logging/LogRecord.h"
#include "storage/backupregister/changelog/ChangeGroupEnumerator.h"
#include "storage/backupregister/changelog/ChangeLogExceptions.h"
#include "storage/backupregister/changelog/RemoteLogNames.h"
#include "storage/catalog/CatalogRetries.h"

namespace DbChangeLog {

RemoteBasePathResolver::RemoteBasePathResolver(std::string name, CatalogPtr catalog, SharedPath basePath,
                                               IChangeLogHeadKeeper& headKeeper, ChangeLogHead fakeHead,
                                               uint64_t attemptsLimit)
    : m_name(std::move(name)),
      m_catalog(std::move(catalog)),
      m_basePath(std::move(basePath)),
      m_headKeeper(headKeeper),
      m_fakeHead(fakeHead),
      m_attemptsLimit(attemptsLimit) {}

LogRevision RemoteBasePathResolver::ResolveActualRevision() {
    // With no base path there is nothing to list, so the default revision (empty name, number 1)
    // is returned.
    if (m_basePath.Empty()) {
        return LogRevision{};
    }
    const std::string leaf = m_basePath.Leaf();
    LogRevision result{leaf, Constants::MinRevision};
    const SortingCatalogLister lister(m_catalog.get(), m_basePath.Parent(), m_attemptsLimit);
    // Sibling folders are listed in descending name order, and the first one whose parsed name
    // carries this log's leaf is taken. With no match, the result stays at revision 1 under the
    // leaf name.
    for (const FileInfo& entry : lister(SharedPath(), Descending)) {
        if (!entry.IsDirectory) {
            continue;
        }
        const std::optional<LogRevision> parsed = ParseRevisionFolderName(entry.Name);
        if (parsed && parsed->Name == leaf) {
            result = *parsed;
            break;
        }
    }
    LogRecordStart(LogLevel::Debug) << "[RemoteBasePathResolver] [" << m_name << "] "
                                    << "Got actual log revision " << ToText(result);
    // The fake head can only raise the number: found 2 with fake revision 5 reports 5, while fake
    // revision 1 keeps 2.
    if (m_fakeHead.IsSpecified() && m_fakeHead.Revision > result.Number) {
        result.Number = m_fakeHead.Revision;
        LogRecordStart(LogLevel::Debug) << "[RemoteBasePathResolver] [" << m_name << "] "
                                        << "Faking actual log revision to be " << ToText(result);
    }
    return result;
}

LogRevision RemoteBasePathResolver::GetRevision() {
    if (!m_actualRevision) {
        m_actualRevision = ResolveActualRevision();
    }
    // The first call lists the remote. Later calls return the cached value until ChangeRevision
    // replaces it.
    return *m_actualRevision;
}

SharedPath RemoteBasePathResolver::GetBasePath() {
    return m_basePath.Parent() / RevisionFolderName(GetRevision());
}

void RemoteBasePathResolver::Revise() {
    const LogRevision cached = GetRevision();
    const LogRevision fresh = ResolveActualRevision();
    const ChangeLogHead kept = m_headKeeper.GetHead();
    // The new number exceeds the cached, the freshly listed and the locally kept revisions; for
    // example, cached 3, listed 4 and kept 2 give 5. The cached name is kept.
    const int32_t number = std::max({cached.Number, fresh.Number, kept.Revision}) + 1;
    ChangeRevision(LogRevision{cached.Name, number});
}

void RemoteBasePathResolver::ChangeRevision(const LogRevision& revision) {
    if (m_basePath.Empty()) {
        throw Exception("Change log revising is not supported");
    }
    if (!m_actualRevision) {
        m_actualRevision = LogRevision{};
    }
    CreateFolderWithRetries(*m_catalog, m_basePath.Parent() / RevisionFolderName(revision), m_attemptsLimit);
    m_headKeeper.SetHead(ChangeLogHead{revision.Number, Constants::MinChangeId});
    m_actualRevision = revision;
    LogRecordStart(LogLevel::Log) << "[RemoteBasePathResolver] [" << m_name << "] "
                                  << "Log revision changed to " << ToText(revision);
}

}  // namespace DbChangeLog
