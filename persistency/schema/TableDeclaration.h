#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

#include "persistency/schema/SchemaDefinition.h"

// Declares one table of a schema: its "Id" key first, then the columns and
// indexes in the order added.
//
//   TableDeclaration table(schema, "ViewDelivery");
//   table.Add("UserId", FieldType::Id).References("User");
//   table.Text("Subject", 255);
//   table.Index({"Active", "NextSendingTime"});

class ColumnDeclaration {
public:
    ColumnDeclaration(SchemaDefinition& schema, size_t table, size_t column)
        : m_schema(&schema), m_table(table), m_column(column) {}

    ColumnDeclaration& Nullable();
    ColumnDeclaration& Immutable();
    ColumnDeclaration& CaseInsensitive();
    ColumnDeclaration& References(const std::string& table, const std::string& column = "Id");
    ColumnDeclaration& CheckedAtStatement();

private:
    ColumnDefinition& Column();

    SchemaDefinition* m_schema;
    size_t m_table;
    size_t m_column;
};

// One column of an index declaration: its name and direction.
struct IndexKey {
    IndexKey(const char* name) : Name(name) {}  // NOLINT: ascending by default
    IndexKey(std::string name, SortDirection direction) : Name(std::move(name)), Direction(direction) {}

    std::string Name;
    SortDirection Direction = Ascending;
};

class TableDeclaration {
public:
    // Adds the table with its auto-increment "Id" key. A table declared twice
    // throws Exception 101.
    TableDeclaration(SchemaDefinition& schema, const std::string& name);

    ColumnDeclaration Add(const std::string& name, FieldType type);
    ColumnDeclaration Text(const std::string& name, int64_t length);
    ColumnDeclaration Enumeration(const std::string& name, const std::string& enumeration);

    // Index columns must be declared already (their types come from there).
    void Index(std::initializer_list<IndexKey> keys);
    void UniqueIndex(std::initializer_list<IndexKey> keys);

private:
    void AddIndex(bool unique, std::initializer_list<IndexKey> keys);

    SchemaDefinition& m_schema;
    size_t m_table;
};

// Adds an enumeration unless one of that name is declared already.
void DeclareEnumeration(SchemaDefinition& schema, const std::string& name,
                        std::initializer_list<EnumValueDefinition> values);
