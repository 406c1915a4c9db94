#pragma once

#include <string>

#include "commands/database/migration/StatisticsHistoryMigration.h"
#include "db/Connection.h"

// What an earlier run committed. Each target database keeps the keys of its
// migrated tables in a small table of its own, written inside the same
// transaction as the rows: a killed run leaves either both or neither, so a
// re-run with the same arguments skips exactly the tables that are in.

// Creates the table when missing; run outside the migration transaction
// (MySQL commits at every table creation).
void EnsureMigrationStepTable(db::Connection& connection);
// A statistics-history step may move its table in parts (token and date
// ranges): its mark names the range it moved, and a range is committed when
// one earlier mark's range holds it whole. A range that only overlaps runs;
// its rows replace the same days written before. `range` is null for the
// other steps.
bool IsMigrationStepCommitted(db::Connection& connection, const std::string& key,
                              const StatisticsHistoryRange* range = nullptr);
void MarkMigrationStepCommitted(db::Connection& connection, const std::string& key,
                                const StatisticsHistoryRange* range = nullptr);
