#pragma once

#include <string>
#include <vector>

namespace cloud {
struct SqlMigrationArguments;
}

// Every table key of the migration, in step order.
const std::vector<std::string>& MigrationTableKeys();

// Refuses arguments that the selected tables would ignore, and a table key
// that names no table (listing the keys), before anything is opened.
void CheckSqlMigrationArguments(const cloud::SqlMigrationArguments& arguments);

// The body of "cloud.sql.migration".
void RunSqlMigration(const cloud::SqlMigrationArguments& arguments);
