/*
 * Builds a SchemaDefinition through fluent declarations. A TableDeclaration appends a table that
 * already has its Id key, then appends columns and indexes in call order. Each column call returns
 * a ColumnDeclaration that changes that column's flags afterwards. A ColumnDeclaration keeps only
 * the schema and the positions of the table and column, so it stays usable while more tables and
 * columns are pushed. A duplicate table or column, or an index on an undeclared column, throws
 * Exception101.
 */
#include "persistency/schema/TableDeclaration.h"

#include "base/Exception.h"
#include "base/MessageStream.h"

ColumnDefinition& ColumnDeclaration::Column() {
    // Looks the column up by position on every call. A stored reference would dangle once a later
    // push_back reallocates Tables or Columns.
    return m_schema->Tables[m_table].Columns[m_column];
}

ColumnDeclaration& ColumnDeclaration::Nullable() {
    Column().Nullable = true;
    return *this;
}

ColumnDeclaration& ColumnDeclaration::Immutable() {
    Column().Mutability = ::Immutable;
    return *this;
}

ColumnDeclaration& ColumnDeclaration::CaseInsensitive() {
    Column().CaseInsensitive = true;
    return *this;
}

ColumnDeclaration& ColumnDeclaration::References(const std::string& table, const std::string& column) {
    Column().ForeignKey = TableColumnReference(table, column);
    return *this;
}

ColumnDeclaration& ColumnDeclaration::CheckedAtStatement() {
    Column().CheckedAtStatement = true;
    return *this;
}

TableDeclaration::TableDeclaration(SchemaDefinition& schema, const std::string& name)
    : m_schema(schema), m_table(schema.Tables.size()) {
    // The check runs before anything is appended, so a duplicate name leaves the schema unchanged.
    if (schema.FindTable(name) != nullptr) {
        ThrowException101(MessageStream() << "Table " << name << " is declared twice.");
    }
    TableDefinition table;
    table.Name = name;
    ColumnDefinition id;
    id.Name = "Id";
    id.Type = FieldType::Id;
    id.PrimaryKey = true;
    // Because every table starts with "Id", a later Add("Id") throws as a duplicate.
    table.Columns.push_back(id);
    schema.Tables.push_back(std::move(table));
}

ColumnDeclaration TableDeclaration::Add(const std::string& name, FieldType type) {
    TableDefinition& table = m_schema.Tables[m_table];
    if (table.FindColumn(name) != nullptr) {
        ThrowException101(MessageStream() << "Column " << table.Name << "." << name << " is declared twice.");
    }
    ColumnDefinition column;
    column.Name = name;
    column.Type = type;
    table.Columns.push_back(column);
    return ColumnDeclaration(m_schema, m_table, table.Columns.size() - 1);
}

ColumnDeclaration TableDeclaration::Text(const std::string& name, int64_t length) {
    ColumnDeclaration column = Add(name, FieldType::Text);
    // The column Add just pushed is the last one, so back() is that column.
    m_schema.Tables[m_table].Columns.back().TypeArgument = Variant(length);
    return column;
}

ColumnDeclaration TableDeclaration::Enumeration(const std::string& name, const std::string& enumeration) {
    ColumnDeclaration column = Add(name, FieldType::Enumeration);
    m_schema.Tables[m_table].Columns.back().TypeArgument = Variant(enumeration);
    return column;
}

void TableDeclaration::Index(std::initializer_list<IndexKey> keys) { AddIndex(false, keys); }

void TableDeclaration::UniqueIndex(std::initializer_list<IndexKey> keys) { AddIndex(true, keys); }

void TableDeclaration::AddIndex(bool unique, std::initializer_list<IndexKey> keys) {
    const TableDefinition& table = m_schema.Tables[m_table];
    IndexDefinition index;
    index.TableName = table.Name;
    index.Unique = unique;
    for (const IndexKey& key : keys) {
        const ColumnDefinition* column = table.FindColumn(key.Name);
        // An index can name only columns declared before the Index call.
        if (column == nullptr) {
            ThrowException101(MessageStream() << "Index column " << table.Name << "." << key.Name
                                              << " is not declared.");
        }
        IndexColumnDefinition indexColumn;
        indexColumn.ColumnName = key.Name;
        // The column type is copied so that index text builders can reject Json columns.
        indexColumn.Type = column->Type;
        indexColumn.Direction = key.Direction;
        index.Columns.push_back(indexColumn);
    }
    m_schema.Indexes.push_back(std::move(index));
}

void DeclareEnumeration(SchemaDefinition& schema, const std::string& name,
                        std::initializer_list<EnumValueDefinition> values) {
    // Unlike a duplicate table, a repeated enumeration is silently ignored, and the first set of
    // values is kept.
    if (schema.FindEnumeration(name) != nullptr) return;
    EnumerationDefinition enumeration;
    enumeration.Name = name;
    enumeration.Values = values;
    schema.Enumerations.push_back(std::move(enumeration));
}
