/*
 * The lookups scan a vector in declaration order and compare names exactly, with letter case. The
 * first match wins, and the returned pointer goes stale if that vector later grows.
 */
#include "persistency/schema/SchemaDefinition.h"

const ColumnDefinition* TableDefinition::FindColumn(const std::string& name) const {
    for (const ColumnDefinition& column : Columns) {
        if (column.Name == name) return &column;
    }
    return nullptr;
}

const TableDefinition* SchemaDefinition::FindTable(const std::string& name) const {
    for (const TableDefinition& table : Tables) {
        if (table.Name == name) return &table;
    }
    return nullptr;
}

const EnumerationDefinition* SchemaDefinition::FindEnumeration(const std::string& name) const {
    for (const EnumerationDefinition& enumeration : Enumerations) {
        if (enumeration.Name == name) return &enumeration;
    }
    return nullptr;
}
