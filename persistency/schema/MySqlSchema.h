#pragma once

#include "db/Connection.h"
#include "db/ConnectionParameters.h"
#include "persistency/schema/SchemaDefinition.h"

// Brings a MySQL database to the declared schema, creating what is missing,
// in this order: enumeration tables with their values, tables, indexes,
// foreign keys, value-check triggers, mutability triggers. Indexes, foreign
// keys and triggers that INFORMATION_SCHEMA lists already are left alone, so
// running it again changes nothing.
void ApplyMySqlSchema(const SchemaDefinition& schema, db::Connection& connection);

// Connects to the database of the parameters and applies the schema.
void OpenMySqlDatabaseWithSchema(const db::MySqlConnectionParameters& parameters, const SchemaDefinition& schema);
