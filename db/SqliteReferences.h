#pragma once

#include <vector>

#include "db/DbExceptions.h"
#include "db/ParameterSet.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// Binds one value to parameter `number` of a SQLite statement; returns the
// SQLite result code.
int BindSqliteValue(sqlite3_stmt* statement, int number, const BoundValue& value);

// The references of a refused insert that hold a value the referred table
// lacks, found by looking each one up: SQLite's "FOREIGN KEY constraint
// failed" says not which. Empty for a statement that is no described
// insert, or when every value is found (a composite key, say). A row
// that refers to another row of the same statement counts as found.
std::vector<ForeignKeyReference> FindFailedSqliteReferences(sqlite3* db, const ParameterSet& parameters);

}  // namespace db
