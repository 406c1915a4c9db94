#include "commands/database/migration/MigrationTargetLocks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/Exception.h"
#include "commands/database/migration/MigrationDatabases.h"
#include "core/logging/Crc.h"
#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"
#include "db/Statement.h"

namespace {

// MariaDB refuses lock names longer than 64 characters.
constexpr size_t kLockNameLimit = 64;
constexpr char kLockNamePrefix[] = "cloud.sql.migration:";
// A lock file that was removed between our open and our lock is opened again.
constexpr int kLockFileAttempts = 10;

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

std::string SystemErrorText(int error) {
    return std::strerror(error);
}

}  // namespace

// An exclusive flock on a lock file, removed while still held when the run
// ends, so that a run waiting on the same path never takes a file that is
// gone: after its lock it checks that the path still names the file it
// locked, and opens again when not.
class MigrationTargetLocks::LockFile {
public:
    // False when another process holds the lock.
    bool Take(const std::string& path) {
        for (int attempt = 0; attempt < kLockFileAttempts; ++attempt) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd < 0) Fail(path, "cannot be created", errno);
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int error = errno;
                ::close(fd);
                if (error == EWOULDBLOCK) return false;
                Fail(path, "cannot be locked", error);
            }
            struct stat opened {};
            struct stat named {};
            if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
                opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
                m_fd = fd;
                m_path = path;
                return true;
            }
            ::close(fd);
        }
        Fail(path, "kept being replaced while it was locked", EAGAIN);
    }

    ~LockFile() {
        if (m_fd < 0) return;
        ::unlink(m_path.c_str());
        ::close(m_fd);
    }

private:
    [[noreturn]] static void Fail(const std::string& path, const char* what, int error) {
        throw SpecificException<101>("The migration lock file " + path + " " + what + ": " +
                                     SystemErrorText(error));
    }

    int m_fd = -1;
    std::string m_path;
};

MigrationTargetLocks::MigrationTargetLocks() = default;

MigrationTargetLocks::~MigrationTargetLocks() = default;

void MigrationTargetLocks::Lock(const std::string& uri, int32_t kind) {
    const db::DatabaseUri parsed = db::DatabaseUri::Parse(uri);
    if (parsed.scheme == "sqlite") {
        if (IsInMemoryMigrationUri(uri)) return;
        std::error_code error;
        std::filesystem::path file = std::filesystem::weakly_canonical(parsed.path, error);
        if (error) file = std::filesystem::absolute(parsed.path);
        if (!m_held.insert("sqlite:" + file.string()).second) return;
        auto lock = std::make_unique<LockFile>();
        if (!lock->Take(file.string() + "-migration.lock")) ThrowTargetBusy(kind, file.string());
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
    {
        auto query = db::PrepareSqlText(*session, "SELECT GET_LOCK(?1, 0)");
        query->SetString(1, ServerLockName(parameters.database));
        auto rows = query->Execute();
        const bool taken = rows->Next() && rows->GetInt64(0).IsPresent() && rows->GetInt64(0).Value() == 1;
        if (!taken) ThrowTargetBusy(kind, where);
    }
    m_serverLocks.push_back(std::move(session));
}
