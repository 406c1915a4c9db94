#pragma once

#include <string>

#include "db/Connection.h"

// What an earlier run committed. Each target database keeps the keys of its
// migrated tables in a small table of its own, written inside the same
// transaction as the rows: a killed run leaves either both or neither, so a
// re-run with the same arguments skips exactly the tables that are in.

// Creates the table when missing; run outside the migration transaction
// (MySQL commits at every table creation).
void EnsureMigrationStepTable(db::Connection& connection);
bool IsMigrationStepCommitted(db::Connection& connection, const std::string& key);
void MarkMigrationStepCommitted(db::Connection& connection, const std::string& key);
