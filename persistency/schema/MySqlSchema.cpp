/*
 * Applies a declared schema to a MySQL connection by running the statements built in
 * MySqlSchemaText. Tables and enumeration values rely on IF NOT EXISTS and INSERT IGNORE. Indexes,
 * foreign keys and triggers are first looked up in INFORMATION_SCHEMA for the connection's current
 * database and created only when absent. The names used in those lookups come from the same
 * helpers that name the objects at creation, so a lookup finds exactly what an earlier run
 * created.
 */
#include "persistency/schema/MySqlSchema.h"

#include <string>
#include <vector>

#include "db/ConnectionFactory.h"
#include "persistency/schema/IndexName.h"
#include "persistency/schema/MySqlSchemaText.h"
#include "persistency/schema/SchemaRules.h"

namespace {

// The trigger builders return an empty text when a table has nothing to check, so empty text means
// there is nothing to run.
void RunMySqlText(db::Connection& connection, const std::string& text) {
    if (!text.empty()) db::PrepareSqlText(connection, text)->Execute();
}

// True when the query with the two names bound finds a row.
bool Exists(db::Connection& connection, const std::string& query, const std::string& first,
            const std::string& second) {
    // The queries use ?1 and ?2, bound by position to the first and second name.
    auto statement = db::PrepareSqlText(connection, query);
    statement->SetString(1, first);
    statement->SetString(2, second);
    // Only whether a first row exists matters; the row's contents are never read.
    return statement->Execute()->Next();
}

// Restricted to DATABASE(), so a same-named index in another schema of the server does not count.
bool IndexExists(db::Connection& connection, const std::string& table, const std::string& name) {
    return Exists(connection,
                  "SELECT INDEX_NAME FROM INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                  "AND TABLE_NAME = ?1 AND INDEX_NAME = ?2",
                  table, name);
}

bool ForeignKeyExists(db::Connection& connection, const std::string& table, const std::string& name) {
    return Exists(connection,
                  "SELECT CONSTRAINT_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = "
                  "DATABASE() AND TABLE_NAME = ?1 AND CONSTRAINT_NAME = ?2 AND CONSTRAINT_TYPE = 'FOREIGN KEY'",
                  table, name);
}

bool TriggerExists(db::Connection& connection, const std::string& table, const std::string& name) {
    return Exists(connection,
                  "SELECT TRIGGER_NAME FROM INFORMATION_SCHEMA.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() "
                  "AND EVENT_OBJECT_TABLE = ?1 AND TRIGGER_NAME = ?2",
                  table, name);
}

void CreateTrigger(db::Connection& connection, const std::string& table, const std::string& name,
                   const std::string& text) {
    // MySQL refuses to create a trigger whose name exists, so an existing trigger is skipped; its
    // text is not compared with the new one.
    if (text.empty() || TriggerExists(connection, table, name)) return;
    RunMySqlText(connection, text);
}

}  // namespace

// The order is needed: indexes need their tables, foreign keys are added after all tables so a
// reference to a later-declared table resolves, and triggers come last.
void ApplyMySqlSchema(const SchemaDefinition& schema, db::Connection& connection) {
    for (const EnumerationDefinition& enumeration : schema.Enumerations) {
        for (const std::string& text : MySqlEnumerationTexts(enumeration)) RunMySqlText(connection, text);
    }
    for (const TableDefinition& table : schema.Tables) {
        RunMySqlText(connection, MySqlCreateTableText(table));
    }
    for (const IndexDefinition& index : schema.Indexes) {
        // MakeIndexName is also used by MySqlCreateIndexText, so the name checked is the name that
        // would be created.
        if (IndexExists(connection, index.TableName, MakeIndexName(index))) continue;
        RunMySqlText(connection, MySqlCreateIndexText(schema, index));
    }
    for (const TableDefinition& table : schema.Tables) {
        std::vector<ForeignKeyRule> missing;
        // ForeignKeysOf yields a temporary list, so keys can be moved out of it.
        for (ForeignKeyRule& key : ForeignKeysOf(schema, table)) {
            if (!ForeignKeyExists(connection, table.Name, key.Name)) missing.push_back(std::move(key));
        }
        // All missing keys of one table go into a single ALTER TABLE statement.
        if (!missing.empty()) RunMySqlText(connection, MySqlAddForeignKeysText(table.Name, missing));
    }
    for (const TableDefinition& table : schema.Tables) {
        // Each table gets separate insert and update check triggers, whose names differ only by
        // suffix.
        CreateTrigger(connection, table.Name, CheckTriggerName(table.Name, true), MySqlCheckTriggerText(table, true));
        CreateTrigger(connection, table.Name, CheckTriggerName(table.Name, false),
                      MySqlCheckTriggerText(table, false));
    }
    for (const TableDefinition& table : schema.Tables) {
        CreateTrigger(connection, table.Name, MutabilityTriggerName(table.Name), MySqlMutabilityTriggerText(table));
    }
}

void OpenMySqlDatabaseWithSchema(const db::MySqlConnectionParameters& parameters, const SchemaDefinition& schema) {
    db::MySqlConnectionFactory factory(true);
    // The connection is owned here and released when the function returns.
    std::unique_ptr<db::Connection> connection = factory.CreateConnection(parameters);
    // The connection must be open before any statement is prepared.
    connection->Connect();
    ApplyMySqlSchema(schema, *connection);
}
