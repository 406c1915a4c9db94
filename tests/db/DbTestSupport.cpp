/*
 * Provides the scratch databases the database tests run against. TestDatabase picks a URI per
 * target: a file in a temporary folder, an in-memory SQLite database, or a uniquely named MySQL
 * database. The MySQL database is created over an admin connection opened from the configured URI
 * and dropped again in the destructor. ReusedDatabase runs a build callback once and, before each
 * later case, hands back the built state. For SQLite it copies a saved built file to a fresh file;
 * for MySQL it compares a structure text and per-table checksums with those taken after the build,
 * undoing row changes where it can and otherwise building anew.
 */
#include "DbTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"

namespace dbtest {

namespace {
// Numbers the MySQL databases made within one process. Together with the process id, it keeps
// database names apart across test processes running in parallel.
std::atomic<int> g_counter{0};

// Turns a missing text value into the word NULL, so it can be joined into a string and compared.
std::string TextOrNull(const OptionalValue<std::string>& value) { return value.IsPresent() ? value.Value() : "NULL"; }

}  // namespace

std::string TargetName(Target target) {
    switch (target) {
        case Target::SqliteFile: return "SqliteFile";
        case Target::SqliteMemory: return "SqliteMemory";
        case Target::MySql: return "MySql";
    }
    // Reached only for a value outside the three enumerators, which the switch does not list.
    return "Unknown";
}

std::string MySqlTestUri() {
    const char* uri = std::getenv("QUINDLE_TEST_MYSQL_URI");
    return uri == nullptr ? std::string() : std::string(uri);
}

TestDatabase::TestDatabase(Target target) : m_target(target) {
    switch (target) {
        case Target::SqliteFile:
            m_folder = std::make_unique<TempFolder>(TempFolder::Place::Memory);
            m_uri = "sqlite://" + (m_folder->Path() / "test.db").string();
            break;
        case Target::SqliteMemory:
            m_uri = "sqlite://";
            break;
        case Target::MySql: {
            const std::string base = MySqlTestUri();
            // Gives names like qt_4242_0 for the first database of process 4242.
            m_name = "qt_" + std::to_string(getpid()) + "_" + std::to_string(g_counter++);
            auto admin = db::OpenConnectionFromUri(base);
            // Dropping first removes a database of the same name left behind by a TestDatabase
            // whose destructor failed to drop it.
            RunSql(*admin, "DROP DATABASE IF EXISTS " + m_name);
            RunSql(*admin, "CREATE DATABASE " + m_name + " CHARACTER SET utf8mb4");
            const size_t slash = base.find('/', base.find("://") + 3);
            m_uri = base.substr(0, slash) + "/" + m_name;
            break;
        }
    }
}

TestDatabase::~TestDatabase() {
    // Only MySQL needs explicit cleanup here. A SQLite file lives in the TempFolder held by
    // m_folder.
    if (m_target == Target::MySql) {
        // Errors are swallowed so the destructor never throws. A database left behind stays until
        // a TestDatabase with the same name drops it in its constructor.
        try {
            auto admin = db::OpenConnectionFromUri(MySqlTestUri());
            RunSql(*admin, "DROP DATABASE IF EXISTS " + m_name);
        } catch (...) {
        }
    }
}

std::unique_ptr<db::Connection> TestDatabase::Connect(bool foreignKeyChecks) const {
    return db::OpenConnectionFromUri(m_uri, foreignKeyChecks);
}

ReusedDatabase::ReusedDatabase(Target target, Build build) : m_target(target), m_build(std::move(build)) {
    // An in-memory database has no file that could be copied between cases, so reuse is refused up
    // front.
    if (target == Target::SqliteMemory) throw std::invalid_argument("an in-memory database cannot be reused");
}

ReusedDatabase::~ReusedDatabase() {
    // The maintenance connection is closed before the database it works on is dropped or deleted.
    m_maintenance.reset();
    m_database.reset();
}

// Discards any earlier state, creates a fresh database and runs the build on a connection that is
// closed right after. It then records the built state. For MySQL that is the structure text and
// table states, read over a maintenance connection with foreign key checks off. For SQLite it is a
// copy of the file named built.db.
void ReusedDatabase::BuildNew() {
    m_maintenance.reset();
    m_database.reset();
    try {
        m_database = std::make_unique<TestDatabase>(m_target);
        {
            // The build's connection lives only in this block, so it is closed before the state is
            // captured or the file is copied.
            auto connection = m_database->Connect();
            m_build(*connection);
        }
        // Counts completed builds only; a build that throws leaves the count unchanged.
        ++m_builds;
        if (m_target == Target::MySql) {
            // With foreign key checks off, RestoreMySql can empty tables in whatever order the map
            // gives, even when one table's rows refer to another's.
            m_maintenance = m_database->Connect(false);
            m_structure = MySqlStructure();
            m_tables = MySqlTableStates();
        } else {
            m_builtFile = m_database->m_folder->Path() / "built.db";
            std::filesystem::copy_file(m_database->m_uri.substr(9), m_builtFile);
        }
    } catch (...) {
        // Half built: the next case builds anew.
        m_maintenance.reset();
        // A null m_database makes the next call to Next build again.
        m_database.reset();
        throw;
    }
}

TestDatabase& ReusedDatabase::Next() {
    // m_cases is counted before the test, so the first call always builds. A later call builds
    // only when an earlier build failed and left no database.
    if (m_cases++ == 0 || !m_database) {
        BuildNew();
        return *m_database;
    }
    if (m_target == Target::MySql) {
        bool restored = false;
        try {
            // Any std::exception thrown while comparing or restoring counts as not restored, and a
            // full build follows.
            restored = RestoreMySql();
        } catch (const std::exception&) {
            // Whatever failed, a new build starts from the same state.
        }
        if (!restored) BuildNew();
        return *m_database;
    }
    // A new file each case: a connection left open by the last case sees
    // its own file, not this one changing under it.
    const std::filesystem::path last = m_database->m_uri.substr(9);
    // m_cases is already counted up, so the second call copies to case-2.db, the third to
    // case-3.db, and so on. No name is used twice within one folder.
    const std::filesystem::path file = m_database->m_folder->Path() / ("case-" + std::to_string(m_cases) + ".db");
    std::filesystem::copy_file(m_builtFile, file);
    m_database->m_uri = "sqlite://" + file.string();
    // Removes the last file together with its journal, WAL and shared-memory files. Errors are
    // ignored, for example for a side file that was never created.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        std::error_code ignored;
        std::filesystem::remove(last.string() + suffix, ignored);
    }
    return *m_database;
}

std::string ReusedDatabase::MySqlStructure() {
    // Everything a statement can define in the database but rows.
    static const std::string query =
        "SELECT CONCAT_WS('|', 'D', DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME) FROM "
        "INFORMATION_SCHEMA.SCHEMATA WHERE SCHEMA_NAME = DATABASE() "
        "UNION ALL SELECT CONCAT_WS('|', 'T', TABLE_NAME, TABLE_TYPE, ENGINE, TABLE_COLLATION, CREATE_OPTIONS) "
        "FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = DATABASE() "
        "UNION ALL SELECT CONCAT_WS('|', 'C', TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_TYPE, IS_NULLABLE, "
        "IFNULL(COLUMN_DEFAULT, '-'), IFNULL(COLLATION_NAME, '-'), EXTRA, IFNULL(GENERATION_EXPRESSION, '-')) "
        "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
        "UNION ALL SELECT CONCAT_WS('|', 'I', TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX, COLUMN_NAME, NON_UNIQUE, "
        "IFNULL(SUB_PART, '-'), INDEX_TYPE) FROM INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
        "UNION ALL SELECT CONCAT_WS('|', 'K', TABLE_NAME, CONSTRAINT_NAME, CONSTRAINT_TYPE) "
        "FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = DATABASE() "
        "UNION ALL SELECT CONCAT_WS('|', 'U', TABLE_NAME, CONSTRAINT_NAME, COLUMN_NAME, ORDINAL_POSITION, "
        "IFNULL(REFERENCED_TABLE_NAME, '-'), IFNULL(REFERENCED_COLUMN_NAME, '-')) "
        "FROM INFORMATION_SCHEMA.KEY_COLUMN_USAGE WHERE TABLE_SCHEMA = DATABASE() "
        "UNION ALL SELECT CONCAT_WS('|', 'R', TABLE_NAME, CONSTRAINT_NAME, UPDATE_RULE, DELETE_RULE) "
        "FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = DATABASE() "
        "UNION ALL SELECT CONCAT_WS('|', 'X', TABLE_NAME, CONSTRAINT_NAME, CHECK_CLAUSE) "
        "FROM INFORMATION_SCHEMA.CHECK_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = DATABASE() "
        "UNION ALL SELECT CONCAT_WS('|', 'G', TRIGGER_NAME, EVENT_OBJECT_TABLE, ACTION_TIMING, EVENT_MANIPULATION, "
        "ACTION_ORDER, ACTION_STATEMENT) FROM INFORMATION_SCHEMA.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() "
        "UNION ALL SELECT CONCAT_WS('|', 'P', ROUTINE_NAME, ROUTINE_TYPE, ROUTINE_DEFINITION) "
        "FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE() "
        "UNION ALL SELECT CONCAT_WS('|', 'E', EVENT_NAME, EVENT_DEFINITION) "
        "FROM INFORMATION_SCHEMA.EVENTS WHERE EVENT_SCHEMA = DATABASE() "
        "ORDER BY 1";
    std::string structure;
    auto rows = db::PrepareSqlText(*m_maintenance, query)->Execute();
    while (rows->Next()) structure += TextOrNull(rows->GetString(0)) + "\n";
    return structure;
}

// Maps each base table to its CHECKSUM TABLE value (first) and its AUTO_INCREMENT value as text
// (second), with "NULL" where the server gives none.
std::map<std::string, std::pair<std::string, std::string>> ReusedDatabase::MySqlTableStates() {
    std::map<std::string, std::pair<std::string, std::string>> tables;
    std::string list;
    {
        auto rows = db::PrepareSqlText(*m_maintenance,
                                       "SELECT TABLE_NAME, CAST(AUTO_INCREMENT AS CHAR) FROM INFORMATION_SCHEMA.TABLES WHERE "
                                       "TABLE_SCHEMA = DATABASE() AND TABLE_TYPE = 'BASE TABLE'")
                        ->Execute();
        while (rows->Next()) {
            const std::string name = rows->GetString(0).Value();
            tables[name].second = TextOrNull(rows->GetString(1));
            // Builds a comma-separated list of back-quoted names, so a single CHECKSUM TABLE
            // statement covers every table.
            list += (list.empty() ? "`" : ", `") + name + "`";
        }
    }
    // With no tables there is nothing to checksum, and the statement would have no operand.
    if (list.empty()) return tables;
    auto rows = db::PrepareSqlText(*m_maintenance, "CHECKSUM TABLE " + list)->Execute();
    while (rows->Next()) {
        const std::string qualified = rows->GetString(0).Value();
        const OptionalValue<int64_t> checksum = rows->GetInt64(1);
        // CHECKSUM TABLE names each table qualified by its database, as in "qt_4242_0.Parent". The
        // text after the first '.' is the map key.
        tables[qualified.substr(qualified.find('.') + 1)].first =
            checksum.IsPresent() ? std::to_string(checksum.Value()) : "NULL";
    }
    return tables;
}

// Returns false, leaving the repair to a new build, when the structure text differs or the set of
// tables changed. Otherwise it empties each table whose checksum moved, resets each changed
// AUTO_INCREMENT, and returns true.
bool ReusedDatabase::RestoreMySql() {
    if (MySqlStructure() != m_structure) return false;
    const auto now = MySqlTableStates();
    if (now.size() != m_tables.size()) return false;
    for (const auto& [name, state] : now) {
        const auto built = m_tables.find(name);
        if (built == m_tables.end()) return false;
        const std::string& builtChecksum = built->second.first;
        if (state.first != builtChecksum) {
            // Rows the build wrote are not kept apart to be written again.
            if (builtChecksum != "0") return false;
            RunSql(*m_maintenance, "DELETE FROM `" + name + "`");
        }
        // Deleting rows does not set the counter back, so it is reset on its own, for example from
        // 8 after a case's inserts to the 1 recorded after the build.
        if (state.second != built->second.second) {
            RunSql(*m_maintenance, "ALTER TABLE `" + name + "` AUTO_INCREMENT = " + built->second.second);
        }
    }
    return true;
}

int64_t RunSql(db::Connection& connection, const std::string& sql) {
    // Returns the affected row count that the statement's result reports.
    return db::PrepareSqlText(connection, sql)->Execute()->GetAffectedRowCount();
}

}  // namespace dbtest
