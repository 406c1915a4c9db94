#include "DbTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "db/ConnectionFactory.h"
#include "db/ConnectionParameters.h"

namespace dbtest {

namespace {
std::atomic<int> g_counter{0};
}  // namespace

std::string TargetName(Target target) {
    switch (target) {
        case Target::SqliteFile: return "SqliteFile";
        case Target::SqliteMemory: return "SqliteMemory";
        case Target::MySql: return "MySql";
    }
    return "Unknown";
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quindle-db-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string MySqlTestUri() {
    const char* uri = std::getenv("QUINDLE_TEST_MYSQL_URI");
    return uri == nullptr ? std::string() : std::string(uri);
}

TestDatabase::TestDatabase(Target target) : m_target(target) {
    switch (target) {
        case Target::SqliteFile:
            m_folder = std::make_unique<TempFolder>();
            m_uri = "sqlite://" + (m_folder->Path() / "test.db").string();
            break;
        case Target::SqliteMemory:
            m_uri = "sqlite://";
            break;
        case Target::MySql: {
            const std::string base = MySqlTestUri();
            m_name = "qt_" + std::to_string(getpid()) + "_" + std::to_string(g_counter++);
            auto admin = db::OpenConnectionFromUri(base);
            RunSql(*admin, "DROP DATABASE IF EXISTS " + m_name);
            RunSql(*admin, "CREATE DATABASE " + m_name + " CHARACTER SET utf8mb4");
            const size_t slash = base.find('/', base.find("://") + 3);
            m_uri = base.substr(0, slash) + "/" + m_name;
            break;
        }
    }
}

TestDatabase::~TestDatabase() {
    if (m_target == Target::MySql) {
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

int64_t RunSql(db::Connection& connection, const std::string& sql) {
    return db::PrepareSqlText(connection, sql)->Execute()->GetAffectedRowCount();
}

}  // namespace dbtest
