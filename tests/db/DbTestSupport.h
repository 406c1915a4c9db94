#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "db/Connection.h"
#include "db/MySqlSession.h"
#include "db/SQLiteInitializer.h"
#include "tests/support/TempFolder.h"

namespace dbtest {

enum class Target { SqliteFile, SqliteMemory, MySql };

std::string TargetName(Target target);

using testsupport::TempFolder;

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
    friend class ReusedDatabase;

    db::SQLiteInitializer m_sqlite{0};
    db::MySqlInitializer m_mySql;
    Target m_target;
    std::unique_ptr<TempFolder> m_folder;
    std::string m_uri;
    std::string m_name;
};

// A scratch database that a suite builds once (a schema, say) and hands to
// case after case as the build left it, since building costs far more than
// a case. Before each case but the first, a SQLite file is copied anew from
// the built one; on MariaDB the tables whose rows changed are emptied and
// their AUTO_INCREMENT counters set back. A case that changed more than rows
// in tables the build left empty (a table, column, index, key or trigger,
// or a row the build wrote) makes the next case get a database built anew.
class ReusedDatabase {
public:
    using Build = std::function<void(db::Connection&)>;

    // SqliteFile or MySql.
    ReusedDatabase(Target target, Build build);
    ~ReusedDatabase();
    ReusedDatabase(const ReusedDatabase&) = delete;
    ReusedDatabase& operator=(const ReusedDatabase&) = delete;

    // The database as the build left it. The connections of the last case
    // must be closed.
    TestDatabase& Next();
    // How many times the database was built, for the tests of this class.
    int Builds() const { return m_builds; }

private:
    // What the tables of a MariaDB database are made of, as one text.
    std::string MySqlStructure();
    // Each table's CHECKSUM TABLE and AUTO_INCREMENT values.
    std::map<std::string, std::pair<std::string, std::string>> MySqlTableStates();
    void BuildNew();
    // Puts the MariaDB database back; false when only a new build can.
    bool RestoreMySql();

    Target m_target;
    Build m_build;
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<db::Connection> m_maintenance;
    std::string m_structure;
    std::map<std::string, std::pair<std::string, std::string>> m_tables;
    std::filesystem::path m_builtFile;
    int m_builds = 0;
    int m_cases = 0;
};

// Runs a literal statement and returns the matched row count.
int64_t RunSql(db::Connection& connection, const std::string& sql);

}  // namespace dbtest
