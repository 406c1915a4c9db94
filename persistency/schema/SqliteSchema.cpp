#include "persistency/schema/SqliteSchema.h"

#include <string>

#include "persistency/schema/SqliteSchemaText.h"

namespace {

void Run(db::Connection& connection, const std::string& text) {
    if (!text.empty()) db::PrepareSqlText(connection, text)->Execute();
}

}  // namespace

void CreateSqliteSchema(const SchemaDefinition& schema, db::Connection& connection, bool withTriggers) {
    for (const TableDefinition& table : schema.Tables) {
        Run(connection, SqliteCreateTableText(schema, table));
    }
    for (const EnumerationDefinition& enumeration : schema.Enumerations) {
        for (const std::string& text : SqliteEnumerationTexts(enumeration)) Run(connection, text);
    }
    if (!withTriggers) return;
    for (const TableDefinition& table : schema.Tables) {
        Run(connection, SqliteCheckTriggerText(table, true));
        Run(connection, SqliteCheckTriggerText(table, false));
        Run(connection, SqliteMutabilityTriggerText(table));
    }
}

void CreateSqliteIndexes(const SchemaDefinition& schema, db::Connection& connection) {
    for (const IndexDefinition& index : schema.Indexes) {
        Run(connection, SqliteCreateIndexText(index));
    }
}
