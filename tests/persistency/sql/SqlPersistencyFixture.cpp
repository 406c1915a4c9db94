/*
 * Sets up test databases for each back-end and gives each case a connection, plus helpers that
 * write and read SQL. The first SetUp for a back-end builds a ReusedDatabase that applies the
 * subclass's schema. SetUp then takes the next database from it and connects. The static map keeps
 * these databases across cases until TearDownTestSuite clears it. The helpers use m_connection or
 * m_database, so they only work between SetUp and TearDown and only for a back-end that was not
 * skipped. PeerClientRows and RunPythonOverRows read rows through external programs instead of the
 * code under test.
 */
#include "SqlPersistencyFixture.h"

#include <cstdio>
#include <regex>

#include "db/SqliteForeignKeys.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/schema/SqliteSchema.h"
#include "tests/support/ProgramRun.h"

namespace sqltest {

void ApplyTestSchema(const SchemaDefinition& schema, db::Connection& connection, bool mySql) {
    if (mySql) {
        ApplyMySqlSchema(schema, connection);
    } else {
        // On SQLite, foreign-key enforcement is switched on before the tables are created.
        db::SetSqliteForeignKeys(connection, true);
        CreateSqliteSchema(schema, connection, true);
        CreateSqliteIndexes(schema, connection);
    }
}

void SqlPersistencyTest::SetUp() {
    TargetTest::SetUp();
    // A skipped back-end returns here and leaves m_connection null, so no helper may run in that
    // case.
    if (IsSkipped()) return;
    // operator[] adds an empty entry the first time a target is used, so the schema is only
    // applied once per back-end.
    std::unique_ptr<dbtest::ReusedDatabase>& database = s_databases[GetParam()];
    if (!database) {
        database = std::make_unique<dbtest::ReusedDatabase>(
            GetParam(), [schema = Schema(), mySql = IsMySql()](db::Connection& connection) {
                ApplyTestSchema(schema, connection, mySql);
            });
    }
    // m_database points into the ReusedDatabase owned by s_databases, so it stays valid until the
    // suite clears that map.
    m_database = &database->Next();
    m_connection = m_database->Connect();
    // SQLite's foreign-key setting belongs to each connection, so every new connection has to turn
    // it on again.
    if (!IsMySql()) db::SetSqliteForeignKeys(*m_connection, true);
}

void SqlPersistencyTest::TearDown() {
    // The connection is released first, while the database it was opened on still exists.
    m_connection.reset();
    m_database = nullptr;
}

void SqlPersistencyTest::TearDownTestSuite() { s_databases.clear(); }

std::map<Target, std::unique_ptr<dbtest::ReusedDatabase>> SqlPersistencyTest::s_databases;

// Both "no row" and a NULL first column give -1, so a query whose real answer is -1 cannot be told
// apart from them.
int64_t SqlPersistencyTest::QueryInt(const std::string& sql) {
    auto rows = db::PrepareSqlText(*m_connection, sql)->Execute();
    if (!rows->Next()) return -1;
    const OptionalValue<int64_t> value = rows->GetInt64(0);
    return value.IsPresent() ? value.Value() : -1;
}

// Any result rows are thrown away.
void SqlPersistencyTest::RunSqlText(const std::string& sql) { db::PrepareSqlText(*m_connection, sql)->Execute(); }

void SqlPersistencyTest::AddPartnerRow(int32_t id) {
    RunSqlText("INSERT INTO Partner(Id) VALUES (" + std::to_string(id) + ")");
}

void SqlPersistencyTest::AddUserRow(int32_t id, int32_t partnerId) {
    // Only Id and PartnerId vary. The name is 'u' followed by the id, so id 4 gives 'u4', and the
    // other columns get fixed filler values.
    RunSqlText("INSERT INTO User(Id, RemovalTime, PartnerId, Name, Password, RoleId, PasswordHash) VALUES (" +
               std::to_string(id) + ", 0, " + std::to_string(partnerId) + ", 'u" + std::to_string(id) +
               "', 'x', 1, 'h')");
}

std::string SqlPersistencyTest::PeerClientRows(const std::string& sql) const {
    const std::string& uri = m_database->Uri();
    if (!IsMySql())
        return testsupport::ShellOutput("sqlite3 -separator '\t' '" + uri.substr(9) + "' \"" + sql + "\"");
    std::smatch parts;
    const std::regex form("mysql://([^:]+):([^@]+)@([^:]+):([0-9]+)/(.+)");
    // A URI that does not match returns fixed text instead of throwing, so the test's comparison
    // fails.
    if (!std::regex_match(uri, parts, form)) return "unexpected uri";
    return testsupport::ShellOutput("mariadb -N -B -h " + parts[3].str() + " -P " + parts[4].str() + " -u " +
                                    parts[1].str() + " -p" + parts[2].str() + " " + parts[5].str() +
                                    " -e \"" + sql + "\"");
}

std::string SqlPersistencyTest::RunPythonOverRows(const std::string& rows, const std::string& script) {
    // Both files are written under this folder, which only exists for the length of this call.
    const dbtest::TempFolder folder;
    const std::string rowsFile = (folder.Path() / "rows.txt").string();
    const std::string scriptFile = (folder.Path() / "check.py").string();
    for (const auto& [name, text] : {std::pair{rowsFile, rows}, std::pair{scriptFile, script}}) {
        FILE* out = fopen(name.c_str(), "w");
        // If a file cannot be opened, the function returns a message naming it and Python is not
        // run.
        if (out == nullptr) return "cannot write " + name;
        fputs(text.c_str(), out);
        fclose(out);
    }
    // 2>&1 merges stderr into the output, so a Python traceback shows up in the returned text.
    return testsupport::ShellOutput("python3 '" + scriptFile + "' '" + rowsFile + "' 2>&1");
}

}  // namespace sqltest
