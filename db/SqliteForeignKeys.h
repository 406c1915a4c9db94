#pragma once

#include "db/Connection.h"

namespace db {

// Turns SQLite's foreign-key enforcement on or off for the connection and
// reads the setting back; throws db::DbException when it did not change
// (for instance inside a transaction).
void SetSqliteForeignKeys(Connection& connection, bool on);

}  // namespace db
