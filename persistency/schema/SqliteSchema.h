#pragma once

#include "db/Connection.h"
#include "persistency/schema/SchemaDefinition.h"

// Creates what is missing of the schema on a SQLite connection: the tables
// (with their foreign keys), the enumeration tables with their values, and,
// with triggers, the value-check and mutability triggers. Running it again
// changes nothing. Foreign-key enforcement is the caller's setting
// (db::SetSqliteForeignKeys).
void CreateSqliteSchema(const SchemaDefinition& schema, db::Connection& connection, bool withTriggers);

// Creates the schema's missing indexes.
void CreateSqliteIndexes(const SchemaDefinition& schema, db::Connection& connection);
