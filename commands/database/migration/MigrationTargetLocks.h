#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db/Connection.h"
#include "platform/FileLock.h"

// One run at a time migrates into a target database. Each target of a run
// is locked before anything is written, and stays locked until the run
// ends: a MariaDB database by a named lock of the server (GET_LOCK, held
// by a session of its own), a SQLite file by a lock file beside it
// ("<file>-migration.lock", owner-only, removed when the run ends). A run
// that finds a target locked is refused at once, naming the target; a run
// that was killed leaves no lock held.
class MigrationTargetLocks {
public:
    MigrationTargetLocks();
    ~MigrationTargetLocks();
    MigrationTargetLocks(const MigrationTargetLocks&) = delete;
    MigrationTargetLocks& operator=(const MigrationTargetLocks&) = delete;

    // Locks the target of `uri` (the database `kind`) unless this run holds
    // it already (several kinds may share one database). A target locked by
    // another run: SpecificException<101> "The target database "<name>"
    // (<where>) is being migrated by another run; nothing was migrated".
    // An in-memory SQLite database is private to the run: nothing to lock.
    void Lock(const std::string& uri, int32_t kind);

private:
    // A named lock of a MariaDB server and the session that holds it.
    struct ServerLock {
        std::unique_ptr<db::Connection> session;
        std::string name;
    };

    std::set<std::string> m_held;
    std::vector<ServerLock> m_serverLocks;
    std::vector<std::unique_ptr<platform::FileLock>> m_lockFiles;
};
