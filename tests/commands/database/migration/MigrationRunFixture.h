#pragma once

#include <memory>
#include <string>

#include "commands/database/SqlMigration.h"
#include "db/SQLiteInitializer.h"
#include "tests/commands/database/migration/MigrationConfigFixture.h"

namespace migrationtest {

// A CodeBase source folder, five SQLite target files and the secure
// configuration the command needs; the command runs in-process and the
// targets are read back with the sqlite3 shell.
class MigrationRunTest : public MigrationConfigTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string SourceFolder() const;
    std::string Target(const std::string& name) const;
    cloud::SqlMigrationArguments Arguments(const std::string& onlyOneTable) const;
    // The console of one run; `failure` gets the text of an exception, and
    // without it an exception fails the case.
    std::string Migrate(const cloud::SqlMigrationArguments& arguments, std::string* failure = nullptr);
    std::string Sqlite(const std::string& database, const std::string& sql) const;
    // The mariadb client's tab-separated rows.
    std::string MariaDb(const std::string& uri, const std::string& sql) const;

private:
    std::unique_ptr<db::SQLiteInitializer> m_sqlite;
};

}  // namespace migrationtest
