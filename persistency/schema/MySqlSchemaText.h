#pragma once

#include <string>
#include <vector>

#include "persistency/schema/SchemaDefinition.h"
#include "persistency/schema/SchemaRules.h"

// The MySQL statements that create a declared schema.

// "BIGINT UNSIGNED", "VARCHAR(50)", "TEXT(1000)", ...; an unknown type throws
// SpecificException<105> "Unsupported data type: " + its name.
std::string MySqlColumnType(const ColumnDefinition& column);
// "Name VARCHAR(50) NOT NULL", "Id BIGINT UNSIGNED PRIMARY KEY AUTO_INCREMENT".
std::string MySqlColumnText(const ColumnDefinition& column);
// "CREATE TABLE IF NOT EXISTS T(...);" without foreign keys.
std::string MySqlCreateTableText(const TableDefinition& table);
// The enumeration's table and, when it has values, the INSERT IGNORE of them.
std::vector<std::string> MySqlEnumerationTexts(const EnumerationDefinition& enumeration);
// "CREATE [UNIQUE] INDEX <short name> ON T(C (n) ASC, ...)". Text, Blob and
// Hash columns take their prefix length or declared length; a Json column
// throws SpecificException<105>.
std::string MySqlCreateIndexText(const SchemaDefinition& schema, const IndexDefinition& index);
// "ALTER TABLE T ADD CONSTRAINT ... FOREIGN KEY (C) REFERENCES T2(C2),...".
std::string MySqlAddForeignKeysText(const std::string& table, const std::vector<ForeignKeyRule>& keys);
// "TRG_Check_<table>_Insert" / "TRG_Check_<table>_Update" and "TRG_Mutability_<table>".
std::string CheckTriggerName(const std::string& table, bool onInsert);
std::string MutabilityTriggerName(const std::string& table);
// AFTER INSERT or AFTER UPDATE trigger signalling SQLSTATE 45000 for a
// refused value; empty when the table has nothing to check.
std::string MySqlCheckTriggerText(const TableDefinition& table, bool onInsert);
// BEFORE UPDATE trigger refusing a change of an immutable column; empty when
// the table has none.
std::string MySqlMutabilityTriggerText(const TableDefinition& table);
