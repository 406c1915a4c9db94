#include "SqlPersistencyFixture.h"

#include "db/SqliteForeignKeys.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/schema/SqliteSchema.h"

namespace sqltest {

void SqlPersistencyTest::SetUp() {
    if (IsMySql() && dbtest::MySqlTestUri().empty()) {
        GTEST_SKIP() << "QUINDLE_TEST_MYSQL_URI is not set: run ./test.sh, or scripts/test-peers start DIR "
                        "and source DIR/environment, to run the MySQL tests";
    }
    m_database = std::make_unique<dbtest::TestDatabase>(GetParam());
    m_connection = m_database->Connect();
    const SchemaDefinition schema = Schema();
    if (IsMySql()) {
        ApplyMySqlSchema(schema, *m_connection);
    } else {
        db::SetSqliteForeignKeys(*m_connection, true);
        CreateSqliteSchema(schema, *m_connection, true);
        CreateSqliteIndexes(schema, *m_connection);
    }
}

void SqlPersistencyTest::TearDown() {
    m_connection.reset();
    m_database.reset();
}

int64_t SqlPersistencyTest::QueryInt(const std::string& sql) {
    auto rows = db::PrepareSqlText(*m_connection, sql)->Execute();
    if (!rows->Next()) return -1;
    const OptionalValue<int64_t> value = rows->GetInt64(0);
    return value.IsPresent() ? value.Value() : -1;
}

std::string PrintSqlTarget(const ::testing::TestParamInfo<Target>& info) { return dbtest::TargetName(info.param); }

}  // namespace sqltest
