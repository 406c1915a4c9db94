/*
 * Builds the SQLite statement texts for a declared schema. Column texts take their foreign keys
 * from ForeignKeysOf. The check triggers take their bounds and messages from ValueChecksOf, and
 * the mutability triggers take their columns from ImmutableColumnsOf, so SQLite enforces the same
 * rules the shared derivation produces. Index texts reject Json columns.
 */
#include "persistency/schema/SqliteSchemaText.h"

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "persistency/schema/IndexName.h"
#include "persistency/schema/MySqlSchemaText.h"
#include "persistency/schema/SchemaRules.h"

namespace {

std::string Raise(const std::string& message, const std::string& condition) {
    // The statement aborts only when the condition is true. A comparison involving NULL is neither
    // true nor false, so a NULL value raises nothing.
    return " SELECT RAISE(ABORT, '" + message + "') WHERE " + condition + ";";
}

}  // namespace

std::string SqliteColumnType(const ColumnDefinition& column) {
    switch (column.Type) {
        case FieldType::Text:
        case FieldType::Json: return "TEXT";
        case FieldType::Blob:
        case FieldType::Hash: return "BLOB";
        default: return "INTEGER";
    }
}

std::string SqliteColumnText(const SchemaDefinition& schema, const TableDefinition& table,
                             const ColumnDefinition& column) {
    std::string text = column.Name + " " + SqliteColumnType(column);
    if (column.PrimaryKey) {
        // The primary key gets no separate NOT NULL constraint.
        text += " CONSTRAINT PK_" + table.Name + " PRIMARY KEY AUTOINCREMENT";
    } else if (!column.Nullable) {
        text += " CONSTRAINT NN_" + table.Name + "_" + column.Name + " NOT NULL";
    }
    // ForeignKeysOf gives at most one rule per column, so at most one REFERENCES clause is
    // appended.
    for (const ForeignKeyRule& key : ForeignKeysOf(schema, table)) {
        if (key.Column != column.Name) continue;
        text += " CONSTRAINT " + key.Name + " REFERENCES " + key.Target.Table + "(" + key.Target.Column + ")";
        if (key.Deferred) text += " DEFERRABLE INITIALLY DEFERRED";
    }
    return text;
}

std::string SqliteCreateTableText(const SchemaDefinition& schema, const TableDefinition& table) {
    std::string text = "CREATE TABLE IF NOT EXISTS " + table.Name + "(";
    for (size_t i = 0; i < table.Columns.size(); ++i) {
        if (i > 0) text += ", ";
        text += SqliteColumnText(schema, table, table.Columns[i]);
    }
    return text + ");";
}

std::vector<std::string> SqliteEnumerationTexts(const EnumerationDefinition& enumeration) {
    std::vector<std::string> texts;
    texts.push_back("CREATE TABLE IF NOT EXISTS " + enumeration.Name + "(Id INTEGER PRIMARY KEY, Value TEXT);");
    if (enumeration.Values.empty()) return texts;
    // With INSERT OR IGNORE, a rerun leaves rows whose Id already exists unchanged. For example,
    // StatisticsType gives "(1, 'Backup'), (2, 'Restore')".
    std::string insert = "INSERT OR IGNORE INTO " + enumeration.Name + "(Id, Value) VALUES ";
    for (size_t i = 0; i < enumeration.Values.size(); ++i) {
        if (i > 0) insert += ", ";
        insert += "(" + std::to_string(enumeration.Values[i].Value) + ", '" + enumeration.Values[i].Name + "')";
    }
    texts.push_back(insert + ";");
    return texts;
}

std::string SqliteCreateIndexText(const IndexDefinition& index) {
    std::string text = std::string("CREATE") + (index.Unique ? " UNIQUE" : "") + " INDEX IF NOT EXISTS " +
                       MakeIndexName(index) + " ON " + index.TableName + "(";
    for (size_t i = 0; i < index.Columns.size(); ++i) {
        const IndexColumnDefinition& column = index.Columns[i];
        if (column.Type == FieldType::Json) {
            // Throws before the index name or any column text is used.
            ThrowSpecificException105(MessageStream() << "Can't create index for column with type: "
                                                      << FieldTypeToString(column.Type));
        }
        if (i > 0) text += ", ";
        text += column.ColumnName + (column.Direction == Descending ? " DESC" : " ASC");
    }
    return text + ")";
}

std::string SqliteCheckTriggerText(const TableDefinition& table, bool onInsert) {
    const std::vector<ValueCheckRule> checks = ValueChecksOf(table);
    if (checks.empty()) return {};
    std::string text = "CREATE TRIGGER IF NOT EXISTS " + CheckTriggerName(table.Name, onInsert) +
                       (onInsert ? " AFTER INSERT ON " : " AFTER UPDATE ON ") + table.Name + " FOR EACH ROW BEGIN";
    for (const ValueCheckRule& check : checks) {
        const std::string value = "NEW." + check.Column;
        std::string condition;
        if (check.MaximumLength.has_value()) {
            // A Hash length counts bytes after a cast to BLOB. For example, Token gives
            // "length(NEW.Token) > 36".
            condition = (check.LengthInBytes ? "length(CAST(" + value + " AS BLOB))" : "length(" + value + ")") +
                        " > " + std::to_string(*check.MaximumLength);
        } else {
            if (check.Minimum.has_value()) condition = value + " < " + std::to_string(*check.Minimum);
            if (check.Maximum.has_value()) {
                if (!condition.empty()) condition += " OR ";
                // For example, Flags gives "NEW.Flags < 0 OR NEW.Flags > 2147483647".
                condition += value + " > " + std::to_string(*check.Maximum);
            }
        }
        text += Raise(check.Message, condition);
    }
    return text + " END";
}

std::string SqliteMutabilityTriggerText(const TableDefinition& table) {
    const std::vector<std::string> columns = ImmutableColumnsOf(table);
    if (columns.empty()) return {};
    std::string text = "CREATE TRIGGER IF NOT EXISTS " + MutabilityTriggerName(table.Name) + " BEFORE UPDATE ON " +
                       table.Name + " FOR EACH ROW BEGIN";
    for (const std::string& name : columns) {
        // IS NOT treats NULL as a value, so a change from NULL to a value, or back, also aborts.
        text += Raise(table.Name + "." + name + " can not be changed.", "NEW." + name + " IS NOT OLD." + name);
    }
    return text + " END";
}
