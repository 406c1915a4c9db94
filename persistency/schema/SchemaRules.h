#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "persistency/schema/SchemaDefinition.h"

// What both back-ends derive alike from a declaration: the foreign keys and
// the value checks of a table.

struct ForeignKeyRule {
    std::string Name;  // "FK_" + table + "_" + column
    std::string Column;
    TableColumnReference Target;
    // Checked at commit (SQLite) so that a mutable reference can be moved
    // within a transaction.
    bool Deferred = false;
};

// Every Enumeration column refers to its enumeration's "Id", every column
// with a ForeignKey to its target. A reference to a table or enumeration that
// the schema does not declare is left out: it belongs to a later declaration.
std::vector<ForeignKeyRule> ForeignKeysOf(const SchemaDefinition& schema, const TableDefinition& table);

struct ValueCheckRule {
    std::string Column;
    // Inclusive bounds of the value; a NULL value always passes.
    std::optional<int64_t> Minimum;
    std::optional<int64_t> Maximum;
    // Longest value in characters (text) or bytes (hash).
    std::optional<int64_t> MaximumLength;
    bool LengthInBytes = false;
    // "<table>.<column> is longer than <n>" or "<table>.<column> is out of range".
    std::string Message;
};

// The bounds follow the MySQL column types, so that both back-ends accept the
// same values: Id >= 1 for the key and references (>= 0 for a free Id),
// Time and Quantity 0..4294967295 (INT UNSIGNED), Size >= 0, Flags
// 0..2147483647 (INTEGER), Boolean 0..1, Text up to its length in characters,
// Hash up to its length in bytes when one is declared.
std::vector<ValueCheckRule> ValueChecksOf(const TableDefinition& table);

// The columns an update may not change.
std::vector<std::string> ImmutableColumnsOf(const TableDefinition& table);

// The declared length of a Text column (its integer TypeArgument).
std::optional<int64_t> DeclaredLength(const ColumnDefinition& column);
