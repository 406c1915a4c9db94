#include "SchemaTestDatabase.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "db/ConnectionFactory.h"
#include "db/SqliteForeignKeys.h"

namespace schematest {

namespace {
std::atomic<int> g_counter{0};
}  // namespace

std::string TargetName(Target target) { return target == Target::MySql ? "MySql" : "SqliteFile"; }

std::string MySqlTestUri() {
    const char* uri = std::getenv("QUINDLE_TEST_MYSQL_URI");
    return uri == nullptr ? std::string() : std::string(uri);
}

SchemaTestDatabase::SchemaTestDatabase(Target target) : m_target(target) {
    if (target == Target::SqliteFile) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quindle-schema-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
        m_folder = pattern;
        m_uri = "sqlite://" + (m_folder / "schema.db").string();
        return;
    }
    const std::string base = MySqlTestUri();
    m_name = "qs_" + std::to_string(getpid()) + "_" + std::to_string(g_counter++);
    auto admin = db::OpenConnectionFromUri(base);
    RunSql(*admin, "DROP DATABASE IF EXISTS " + m_name);
    RunSql(*admin, "CREATE DATABASE " + m_name + " CHARACTER SET utf8mb4");
    const size_t slash = base.find('/', base.find("://") + 3);
    m_uri = base.substr(0, slash) + "/" + m_name;
}

SchemaTestDatabase::~SchemaTestDatabase() {
    try {
        if (m_target == Target::MySql) {
            auto admin = db::OpenConnectionFromUri(MySqlTestUri());
            RunSql(*admin, "DROP DATABASE IF EXISTS " + m_name);
        } else {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    } catch (...) {
    }
}

std::unique_ptr<db::Connection> SchemaTestDatabase::Connect() const {
    auto connection = db::OpenConnectionFromUri(m_uri);
    if (!IsMySql()) db::SetSqliteForeignKeys(*connection, true);
    return connection;
}

int64_t RunSql(db::Connection& connection, const std::string& sql) {
    return db::PrepareSqlText(connection, sql)->Execute()->GetAffectedRowCount();
}

int64_t QueryInt(db::Connection& connection, const std::string& sql) {
    auto rows = db::PrepareSqlText(connection, sql)->Execute();
    if (!rows->Next()) return 0;
    const OptionalValue<int64_t> value = rows->GetInt64(0);
    return value.IsPresent() ? value.Value() : 0;
}

}  // namespace schematest
