#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/logging/AssertionHook.h"
#include "db/Connection.h"
#include "db/MySqlSession.h"
#include "db/SQLiteInitializer.h"

namespace helperstest {

enum class Backend { SqliteFile, MySql };

std::string BackendName(Backend backend);

// The MySQL test server's URI, empty when none is configured.
std::string MySqlTestUri();

// A scratch database of its own: a SQLite file in a private folder, or a
// database on the MariaDB test server; removed at the end.
class ScratchDatabase {
public:
    explicit ScratchDatabase(Backend backend);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    std::unique_ptr<db::Connection> Connect() const;
    bool IsMySql() const { return m_backend == Backend::MySql; }

private:
    db::SQLiteInitializer m_sqlite{0};
    db::MySqlInitializer m_mySql;
    Backend m_backend;
    std::filesystem::path m_folder;
    std::string m_uri;
    std::string m_name;
};

// Runs a literal statement of the test; returns the matched row count.
int64_t RunSql(db::Connection& connection, const std::string& sql);

// Records the texts that reach the assertion hook while alive (one at a time).
class AssertionLog {
public:
    AssertionLog();
    ~AssertionLog();
    AssertionLog(const AssertionLog&) = delete;
    AssertionLog& operator=(const AssertionLog&) = delete;

    const std::vector<std::string>& Texts() const;
    void Clear();
};

}  // namespace helperstest
