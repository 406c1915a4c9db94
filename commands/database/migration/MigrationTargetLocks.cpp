#include "commands/database/migration/MigrationTargetLocks.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "base/Exception.h"
#include "commands/database/migration/MigrationDatabases.h"
#include "core/logging/Crc.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"
#include "db/Statement.h"
#include "platform/FileLock.h"
#include "platform/SystemError.h"

namespace {

// MariaDB refuses lock names longer than 64 characters.
constexpr size_t kLockNameLimit = 64;
constexpr char kLockNamePrefix[] = "cloud.sql.migration:";

[[noreturn]] void ThrowTargetBusy(int32_t kind, const std::string& where) {
    throw SpecificException<101>("The target database \"" + GetMigrationDatabaseName(kind) + "\" (" + where +
                                 ") is being migrated by another run; nothing was migrated");
}

std::string ServerLockName(const std::string& database) {
    const std::string name = kLockNamePrefix + database;
    if (name.size() <= kLockNameLimit) return name;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Crc63OfText(database)));
    return kLockNamePrefix + database.substr(0, kLockNameLimit - sizeof(kLockNamePrefix) - 16) + "~" + hash;
}

}  // namespace

MigrationTargetLocks::MigrationTargetLocks() = default;

MigrationTargetLocks::~MigrationTargetLocks() {
    // Released before the session closes: the server frees the lock of a
    // closed session only once it handles the disconnect, which may come
    // after the next run has asked for it and been refused.
    for (ServerLock& lock : m_serverLocks) {
        try {
            auto release = db::PrepareSqlText(*lock.session, "SELECT RELEASE_LOCK(?1)");
            release->SetString(1, lock.name);
            release->Execute();
        } catch (const std::exception&) {
            // A session that is gone holds no lock.
        }
    }
}

void MigrationTargetLocks::Lock(const std::string& uri, int32_t kind) {
    const db::DatabaseUri parsed = db::DatabaseUri::Parse(uri);
    if (parsed.scheme == "sqlite") {
        if (IsInMemoryMigrationUri(uri)) return;
        std::error_code error;
        std::filesystem::path file = std::filesystem::weakly_canonical(parsed.path, error);
        if (error) file = std::filesystem::absolute(parsed.path);
        if (!m_held.insert("sqlite:" + file.string()).second) return;
        // Removed when the run ends (or is ended by TERM or INT); a run that
        // finds it held is refused at once rather than waiting.
        const std::string path = file.string() + "-migration.lock";
        auto lock = std::make_unique<platform::FileLock>();
        const platform::SystemError failure = lock->Acquire(path, std::chrono::milliseconds(0));
        if (failure.code == platform::Win32Error::LockViolation) ThrowTargetBusy(kind, file.string());
        if (failure.Failed()) {
            throw SpecificException<101>("The migration lock file " + path +
                                         " cannot be locked: " + platform::ErrnoText(failure.errnoValue));
        }
        m_lockFiles.push_back(std::move(lock));
        return;
    }
    if (parsed.scheme != "mysql") return;  // refused by the open that follows
    const db::ConnectionParameters parameters = db::ConnectionParameters::FromUri(parsed);
    const std::string where = "database " + parameters.database + " on " + parameters.host +
                              (parameters.port != 0 ? ":" + std::to_string(parameters.port) : std::string());
    if (!m_held.insert("mysql:" + where).second) return;
    std::unique_ptr<db::Connection> session = db::MySqlConnectionFactory().CreateConnection(parameters);
    session->Connect();
    const std::string name = ServerLockName(parameters.database);
    {
        auto query = db::PrepareSqlText(*session, "SELECT GET_LOCK(?1, 0)");
        query->SetString(1, name);
        auto rows = query->Execute();
        const bool taken = rows->Next() && rows->GetInt64(0).IsPresent() && rows->GetInt64(0).Value() == 1;
        if (!taken) ThrowTargetBusy(kind, where);
    }
    m_serverLocks.push_back({std::move(session), name});
}
