#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "core/logging/Variant.h"
#include "persistency/schema/FieldType.h"

// A database-neutral description of one database: tables, enumerations and
// indexes, each kept in declaration order. The back-ends create it with
// CreateSqliteSchema/CreateSqliteIndexes and OpenMySqlDatabaseWithSchema.

enum Mutability : int32_t { Mutable = 0, Immutable = 1 };

// The referenced side of a foreign key.
struct TableColumnReference {
    TableColumnReference() = default;
    TableColumnReference(std::string table, std::string column)
        : Table(std::move(table)), Column(std::move(column)) {}

    std::string Table;
    std::string Column;

    friend bool operator==(const TableColumnReference&, const TableColumnReference&) = default;
};

struct ColumnDefinition {
    std::string Name;
    FieldType Type = static_cast<FieldType>(0);
    // The maximum length in characters of a Text column (integer), or the
    // enumeration name of an Enumeration column (text); undefined otherwise.
    Variant TypeArgument;
    bool Nullable = false;
    // The auto-increment primary key.
    bool PrimaryKey = false;
    // Compared without letter case on MySQL; no effect on SQLite.
    bool CaseInsensitive = false;
    ::Mutability Mutability = Mutable;
    std::optional<TableColumnReference> ForeignKey;
    // The reference of a mutable column is checked by each statement, not
    // at commit, so a caller can skip the one record that names a missing
    // row instead of losing its whole transaction.
    bool CheckedAtStatement = false;
};

struct TableDefinition {
    std::string Name;
    // Table options of the database layer; none is used yet.
    std::map<std::string, Variant> Options;
    // In CREATE TABLE order.
    std::vector<ColumnDefinition> Columns;

    // The column of that name, or nullptr.
    const ColumnDefinition* FindColumn(const std::string& name) const;
};

struct EnumValueDefinition {
    std::string Name;
    int32_t Value = 0;
};

struct EnumerationDefinition {
    std::string Name;
    std::vector<EnumValueDefinition> Values;
};

enum SortDirection : int32_t { Ascending = 0, Descending = 1 };

// How many leading characters (or bytes of a blob) a MySQL index keeps.
struct PrefixLength {
    uint32_t Count = 0;
    bool IsSpecified = false;
};

struct IndexColumnDefinition {
    std::string ColumnName;
    FieldType Type = static_cast<FieldType>(0);
    SortDirection Direction = Ascending;
    PrefixLength Prefix;
};

struct IndexDefinition {
    std::string TableName;
    bool Unique = false;
    std::vector<IndexColumnDefinition> Columns;
};

struct SchemaDefinition {
    std::vector<TableDefinition> Tables;
    // Reserved for full-text tables; no declaration fills it.
    std::vector<TableDefinition> FullTextTables;
    std::vector<EnumerationDefinition> Enumerations;
    std::vector<IndexDefinition> Indexes;

    // The table or enumeration of that name, or nullptr.
    const TableDefinition* FindTable(const std::string& name) const;
    const EnumerationDefinition* FindEnumeration(const std::string& name) const;
};
