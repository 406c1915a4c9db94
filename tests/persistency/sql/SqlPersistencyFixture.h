#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "db/Connection.h"
#include "persistency/schema/SchemaDefinition.h"
#include "tests/db/DbTestSupport.h"
#include "tests/db/TargetTest.h"

namespace sqltest {

using Target = dbtest::Target;

// Runs each case on a SQLite file and on the MariaDB test server, with the
// schema the test names. The suite creates the schema once per back-end;
// each case starts on it as created, with no rows of another case.
class SqlPersistencyTest : public dbtest::TargetTest {
protected:
    void SetUp() override;
    void TearDown() override;
    static void TearDownTestSuite();

    virtual SchemaDefinition Schema() const = 0;
    // The first column of the first row as an integer (-1 when there is none).
    int64_t QueryInt(const std::string& sql);
    // The query's tab-separated rows as the back-end's own client (the
    // sqlite3 shell, the mariadb client) prints them: an independent reader.
    std::string PeerClientRows(const std::string& sql) const;
    // Runs the Python script with a file holding the rows as its argument
    // and returns what it printed (Python's own json module as a reader).
    static std::string RunPythonOverRows(const std::string& rows, const std::string& script);
    // Runs a literal statement.
    void RunSqlText(const std::string& sql);
    // Minimal rows that other rows refer to (management schema).
    void AddPartnerRow(int32_t id);
    void AddUserRow(int32_t id, int32_t partnerId);

    dbtest::TestDatabase* m_database = nullptr;
    std::unique_ptr<db::Connection> m_connection;

private:
    // The suite's databases by back-end, dropped when the suite ends.
    static std::map<Target, std::unique_ptr<dbtest::ReusedDatabase>> s_databases;
};

// Creates a schema as the suites' databases are built: tables, indexes and,
// on SQLite, enforced foreign keys.
void ApplyTestSchema(const SchemaDefinition& schema, db::Connection& connection, bool mySql);

#define QUINDLE_SQL_BACKENDS(Suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                            \
                             ::testing::Values(::sqltest::Target::SqliteFile, ::sqltest::Target::MySql), \
                             ::dbtest::PrintTarget)

}  // namespace sqltest
