#pragma once

#include <optional>
#include <string>

#include "storage/backupregister/changelog/IChangeLog.h"
#include "storage/catalog/ICatalog.h"

namespace DbChangeLog {

// Finds and caches the actual (highest) revision of one remote log, gives
// the folder below which that revision's groups lie, and moves the log to
// a new revision when its writer invalidates it.
class RemoteBasePathResolver {
public:
    // A specified fake head is a revision number below which the actual
    // revision is never reported.
    RemoteBasePathResolver(std::string name, CatalogPtr catalog, SharedPath basePath,
                           IChangeLogHeadKeeper& headKeeper, ChangeLogHead fakeHead, uint64_t attemptsLimit);

    // Asks the remote storage; nothing cached.
    LogRevision ResolveActualRevision();
    LogRevision GetRevision();
    SharedPath GetBasePath();
    void Revise();
    void ChangeRevision(const LogRevision& revision);

private:
    std::string m_name;
    CatalogPtr m_catalog;
    SharedPath m_basePath;
    IChangeLogHeadKeeper& m_headKeeper;
    ChangeLogHead m_fakeHead;
    uint64_t m_attemptsLimit;
    std::optional<LogRevision> m_actualRevision;
};

}  // namespace DbChangeLog
