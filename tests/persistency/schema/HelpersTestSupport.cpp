#include "HelpersTestSupport.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "db/ConnectionFactory.h"

namespace helperstest {

namespace {

std::atomic<int> g_counter{0};

std::vector<std::string>& RecordedTexts() {
    static std::vector<std::string> texts;
    return texts;
}

void Record(const char*, int, const char* expression) { RecordedTexts().emplace_back(expression ? expression : ""); }

}  // namespace

std::string BackendName(Backend backend) { return backend == Backend::MySql ? "MySql" : "SqliteFile"; }

std::string MySqlTestUri() {
    const char* uri = std::getenv("QUINDLE_TEST_MYSQL_URI");
    return uri == nullptr ? std::string() : std::string(uri);
}

ScratchDatabase::ScratchDatabase(Backend backend) : m_backend(backend) {
    if (backend == Backend::SqliteFile) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quindle-helpers-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        m_folder = pattern;
        m_uri = "sqlite://" + (m_folder / "helpers.db").string();
        return;
    }
    const std::string base = MySqlTestUri();
    m_name = "qh_" + std::to_string(getpid()) + "_" + std::to_string(g_counter++);
    auto admin = db::OpenConnectionFromUri(base);
    RunSql(*admin, "DROP DATABASE IF EXISTS " + m_name);
    RunSql(*admin, "CREATE DATABASE " + m_name + " CHARACTER SET utf8mb4");
    const size_t slash = base.find('/', base.find("://") + 3);
    m_uri = base.substr(0, slash) + "/" + m_name;
}

ScratchDatabase::~ScratchDatabase() {
    if (m_backend == Backend::MySql) {
        try {
            auto admin = db::OpenConnectionFromUri(MySqlTestUri());
            RunSql(*admin, "DROP DATABASE IF EXISTS " + m_name);
        } catch (...) {
        }
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::unique_ptr<db::Connection> ScratchDatabase::Connect() const { return db::OpenConnectionFromUri(m_uri); }

int64_t RunSql(db::Connection& connection, const std::string& sql) {
    return db::PrepareSqlText(connection, sql)->Execute()->GetAffectedRowCount();
}

AssertionLog::AssertionLog() {
    RecordedTexts().clear();
    SetAssertionCallback(&Record);
}

AssertionLog::~AssertionLog() { SetAssertionCallback(nullptr); }

const std::vector<std::string>& AssertionLog::Texts() const { return RecordedTexts(); }

void AssertionLog::Clear() { RecordedTexts().clear(); }

}  // namespace helperstest
