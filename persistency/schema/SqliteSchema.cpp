/*
 * Runs the generated SQLite texts on one connection in a fixed order. All table statements run
 * first, then each enumeration's table and value insert. With triggers requested, each table's
 * insert check, update check and mutability trigger follow. Indexes are created in a separate
 * call.
 */
#include "persistency/schema/SqliteSchema.h"

#include <string>

#include "persistency/schema/SqliteSchemaText.h"

namespace {

void RunSqliteText(db::Connection& connection, const std::string& text) {
    // The trigger builders return an empty text when a table has nothing to enforce, and an empty
    // text is never prepared.
    if (!text.empty()) db::PrepareSqlText(connection, text)->Execute();
}

}  // namespace

void CreateSqliteSchema(const SchemaDefinition& schema, db::Connection& connection, bool withTriggers) {
    for (const TableDefinition& table : schema.Tables) {
        RunSqliteText(connection, SqliteCreateTableText(schema, table));
    }
    for (const EnumerationDefinition& enumeration : schema.Enumerations) {
        for (const std::string& text : SqliteEnumerationTexts(enumeration)) RunSqliteText(connection, text);
    }
    // Triggers come after every table has been created, because a trigger can only be created on a
    // table that already exists.
    if (!withTriggers) return;
    for (const TableDefinition& table : schema.Tables) {
        RunSqliteText(connection, SqliteCheckTriggerText(table, true));
        RunSqliteText(connection, SqliteCheckTriggerText(table, false));
        RunSqliteText(connection, SqliteMutabilityTriggerText(table));
    }
}

void CreateSqliteIndexes(const SchemaDefinition& schema, db::Connection& connection) {
    for (const IndexDefinition& index : schema.Indexes) {
        RunSqliteText(connection, SqliteCreateIndexText(index));
    }
}
