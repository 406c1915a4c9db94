/*
 * Gives the migration tests a scratch folder holding a CodeBase source folder named "db", five
 * SQLite target files and a secure configuration with a user password encryption key. Arguments
 * points every target URI of the command at those files. Migrate runs the command in the test
 * process and returns what it printed. Sqlite and MariaDb read the targets back through the
 * command-line clients. SetUp must run the base fixture first, and TearDown releases the SQLite
 * initializer before the base fixture's own teardown.
 */
#include "tests/commands/database/migration/MigrationRunFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "db/ConnectionParameters.h"
#include "tests/support/ProgramRun.h"

namespace migrationtest {

void MigrationRunTest::SetUp() {
    MigrationConfigTest::SetUp();
    m_sqlite = std::make_unique<db::SQLiteInitializer>(0);
    std::filesystem::create_directories(SourceFolder());
    // std::ios::trunc replaces any key file left in the folder, so each case starts with exactly
    // this one key.
    std::ofstream file(m_folder.Path() / "secure_config.ini", std::ios::trunc);
    file << "[EncryptionKeys]\nUserPasswordEncryptionKey=migration test key\n";
}

void MigrationRunTest::TearDown() {
    m_sqlite.reset();
    MigrationConfigTest::TearDown();
}

std::string MigrationRunTest::SourceFolder() const { return (m_folder.Path() / "db").string(); }

std::string MigrationRunTest::Target(const std::string& name) const {
    return (m_folder.Path() / (name + ".db")).string();
}

cloud::SqlMigrationArguments MigrationRunTest::Arguments(const std::string& onlyOneTable) const {
    cloud::SqlMigrationArguments arguments;
    arguments.codebaseDbPath = SourceFolder();
    arguments.onlyOneTable = onlyOneTable;
    arguments.auditDbUri = "sqlite://" + Target("audit");
    arguments.managementDbUri = "sqlite://" + Target("management");
    arguments.notificationDbUri = "sqlite://" + Target("notification");
    arguments.aggregationDbUri = "sqlite://" + Target("aggregation");
    arguments.statHistoryDbUri = "sqlite://" + Target("history");
    return arguments;
}

// Stdout capture is ended on both paths, because a capture left open would swallow the output of
// the cases that follow. On failure the console is fetched before ADD_FAILURE so the report
// carries it.
std::string MigrationRunTest::Migrate(const cloud::SqlMigrationArguments& arguments, std::string* failure) {
    testing::internal::CaptureStdout();
    try {
        cloud::SqlMigration().Execute(false, arguments);
    } catch (const std::exception& error) {
        const std::string console = testing::internal::GetCapturedStdout();
        if (failure == nullptr) {
            ADD_FAILURE() << error.what() << "\n" << console;
        } else {
            *failure = error.what();
        }
        return console;
    }
    return testing::internal::GetCapturedStdout();
}

// With -noheader and the '|' separator, a row reads as "1|2\n". 2>&1 puts sqlite3's errors into
// the returned text, so a bad query fails the string comparison and is not lost.
std::string MigrationRunTest::Sqlite(const std::string& database, const std::string& sql) const {
    return testsupport::ShellOutput("sqlite3 -batch -noheader -separator '|' '" + Target(database) + "' \"" +
                                    sql + "\" 2>&1");
}

std::string MigrationRunTest::MariaDb(const std::string& uri, const std::string& sql) const {
    // path.substr(1) drops the URI path's leading slash, so "/scratch" gives the database name
    // "scratch".
    const db::DatabaseUri parts = db::DatabaseUri::Parse(uri);
    return testsupport::ShellOutput("MYSQL_PWD='" + parts.password + "' mariadb -N -B -h " + parts.host +
                                    " -P " + parts.port + " -u " + parts.user + " " + parts.path.substr(1) +
                                    " -e \"" + sql + "\" 2>&1");
}

}  // namespace migrationtest
