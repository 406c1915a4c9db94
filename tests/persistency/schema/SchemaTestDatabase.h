#pragma once

#include <memory>
#include <string>

#include "db/Connection.h"
#include "tests/db/DbTestSupport.h"

namespace schematest {

using Target = dbtest::Target;
using dbtest::TargetName;

// A scratch database of its own on the target, removed at the end
// (QUINDLE_TEST_MYSQL_URI names the MariaDB test server).
class SchemaTestDatabase {
public:
    explicit SchemaTestDatabase(Target target) : m_database(target) {}

    // A new connected connection; SQLite connections enforce foreign keys.
    std::unique_ptr<db::Connection> Connect() const;
    bool IsMySql() const { return m_database.IsMySql(); }
    const std::string& Uri() const { return m_database.Uri(); }

private:
    dbtest::TestDatabase m_database;
};

using dbtest::RunSql;

// The first column of the first row as an integer (0 when there is none).
int64_t QueryInt(db::Connection& connection, const std::string& sql);

}  // namespace schematest
