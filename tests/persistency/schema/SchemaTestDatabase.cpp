/*
 * Opens connections to the scratch test database with SQLite foreign-key enforcement switched on,
 * and reads a single integer result from a query for the schema tests.
 */
#include "SchemaTestDatabase.h"

#include "db/ConnectionFactory.h"
#include "db/SqliteForeignKeys.h"

namespace schematest {

std::unique_ptr<db::Connection> SchemaTestDatabase::Connect() const {
    auto connection = m_database.Connect();
    if (!IsMySql()) db::SetSqliteForeignKeys(*connection, true);
    return connection;
}

int64_t QueryInt(db::Connection& connection, const std::string& sql) {
    auto rows = db::PrepareSqlText(connection, sql)->Execute();
    // An empty result and a NULL first column both give 0.
    if (!rows->Next()) return 0;
    const OptionalValue<int64_t> value = rows->GetInt64(0);
    return value.IsPresent() ? value.Value() : 0;
}

}  // namespace schematest
