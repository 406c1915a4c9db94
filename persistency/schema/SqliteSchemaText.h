#pragma once

#include <string>
#include <vector>

#include "persistency/schema/SchemaDefinition.h"

// The SQLite statements that create a declared schema. Every statement is a
// no-op when its object exists already.

// "TEXT" (Text, Json), "BLOB" (Blob, Hash), "INTEGER" (all others).
std::string SqliteColumnType(const ColumnDefinition& column);
// "Name TEXT CONSTRAINT NN_T_Name NOT NULL", with an inline reference
// " CONSTRAINT FK_T_C REFERENCES T2(C2)" (deferred for a mutable column).
std::string SqliteColumnText(const SchemaDefinition& schema, const TableDefinition& table,
                             const ColumnDefinition& column);
std::string SqliteCreateTableText(const SchemaDefinition& schema, const TableDefinition& table);
std::vector<std::string> SqliteEnumerationTexts(const EnumerationDefinition& enumeration);
// "CREATE [UNIQUE] INDEX IF NOT EXISTS <short name> ON T(C ASC, ...)": a unique
// index is a real unique index, so "INSERT OR IGNORE" and "INSERT OR
// REPLACE" resolve its conflicts as on MySQL. A Json column throws
// SpecificException<105>.
std::string SqliteCreateIndexText(const IndexDefinition& index);
// Empty when the table has nothing to check / no immutable column.
std::string SqliteCheckTriggerText(const TableDefinition& table, bool onInsert);
std::string SqliteMutabilityTriggerText(const TableDefinition& table);
