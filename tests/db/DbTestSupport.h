#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "db/Connection.h"
#include "db/MySqlSession.h"
#include "db/SQLiteInitializer.h"

namespace dbtest {

enum class Target { SqliteFile, SqliteMemory, MySql };

std::string TargetName(Target target);

// A private temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The MySQL test server's URI, empty when none is configured.
std::string MySqlTestUri();

// A scratch database of its own on the target, dropped (or deleted) at the
// end. Tests run in parallel processes, so each gets a fresh one.
class TestDatabase {
public:
    explicit TestDatabase(Target target);
    ~TestDatabase();

    // A new connected connection to the scratch database.
    std::unique_ptr<db::Connection> Connect(bool foreignKeyChecks = true) const;
    // The URI of the scratch database.
    const std::string& Uri() const { return m_uri; }
    Target GetTarget() const { return m_target; }
    bool IsMySql() const { return m_target == Target::MySql; }

private:
    db::SQLiteInitializer m_sqlite{0};
    db::MySqlInitializer m_mySql;
    Target m_target;
    std::unique_ptr<TempFolder> m_folder;
    std::string m_uri;
    std::string m_name;
};

// Runs a literal statement and returns the matched row count.
int64_t RunSql(db::Connection& connection, const std::string& sql);

}  // namespace dbtest
