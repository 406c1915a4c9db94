#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "db/Connection.h"
#include "db/MySqlSession.h"
#include "db/SQLiteInitializer.h"

namespace schematest {

enum class Target { SqliteFile, MySql };

std::string TargetName(Target target);

// A scratch database of its own on the target, removed at the end: a SQLite
// file in a private folder, or a database on the MariaDB test server
// (QUINDLE_TEST_MYSQL_URI). Tests run in parallel processes.
class SchemaTestDatabase {
public:
    explicit SchemaTestDatabase(Target target);
    ~SchemaTestDatabase();

    // A new connected connection; SQLite connections enforce foreign keys.
    std::unique_ptr<db::Connection> Connect() const;
    bool IsMySql() const { return m_target == Target::MySql; }
    const std::string& Uri() const { return m_uri; }

private:
    db::SQLiteInitializer m_sqlite{0};
    db::MySqlInitializer m_mySql;
    Target m_target;
    std::filesystem::path m_folder;
    std::string m_uri;
    std::string m_name;
};

// The MySQL test server's URI, empty when none is configured.
std::string MySqlTestUri();

// Runs a literal statement and returns the matched row count.
int64_t RunSql(db::Connection& connection, const std::string& sql);
// The first column of the first row as an integer (0 when there is none).
int64_t QueryInt(db::Connection& connection, const std::string& sql);

}  // namespace schematest
