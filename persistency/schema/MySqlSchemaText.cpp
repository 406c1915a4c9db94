/*
 * Builds MySQL statement texts from schema definitions without touching a database;
 * ApplyMySqlSchema runs them. Column types come from a fixed mapping of FieldType, and indexes on
 * text-like columns get prefix lengths. The trigger texts turn value checks into SIGNAL statements
 * and immutable columns into a refusal of updates. The trigger name helpers are shared with the
 * existence checks in MySqlSchema.
 */
#include "persistency/schema/MySqlSchemaText.h"

#include <optional>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "persistency/schema/IndexName.h"

namespace {


// Returns null when either the table or the column is not declared; the caller then throws for a
// missing prefix length.
const ColumnDefinition* FindIndexedColumn(const SchemaDefinition& schema, const IndexDefinition& index,
                                          const IndexColumnDefinition& column) {
    const TableDefinition* table = schema.FindTable(index.TableName);
    return table == nullptr ? nullptr : table->FindColumn(column.ColumnName);
}

std::string Signal(const std::string& message) {
    // SQLSTATE 45000 is MySQL's class for an unhandled user-defined exception, so the statement
    // fails with the given text.
    return "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = '" + message + "';";
}

}  // namespace

std::string MySqlColumnType(const ColumnDefinition& column) {
    switch (column.Type) {
        case FieldType::Id:
        // Id and Size share BIGINT UNSIGNED.
        case FieldType::Size: return "BIGINT UNSIGNED";
        case FieldType::Enumeration:
        case FieldType::Flags:
        case FieldType::Integer: return "INTEGER";
        case FieldType::Time: return "INT UNSIGNED";
        case FieldType::Quantity: return "INTEGER UNSIGNED";
        case FieldType::Text: {
            // A missing declared length becomes 0 and throws below, as does a zero or negative
            // length.
            const int64_t length = DeclaredLength(column).value_or(0);
            if (length <= 0) {
                ThrowSpecificException105(MessageStream() << "Text column " << column.Name
                                                          << " has no length.");
            }
            // For example, 50 gives VARCHAR(50), 255 gives VARCHAR(255), and 256 or 2000 gives
            // TEXT(256) or TEXT(2000).
            return (length < 256 ? "VARCHAR(" : "TEXT(") + std::to_string(length) + ")";
        }
        case FieldType::Blob:
        case FieldType::Hash: return "BLOB";
        case FieldType::Boolean: return "TINYINT";
        case FieldType::Json: return "JSON";
        case FieldType::BigInteger: return "BIGINT";
    }
    // Reached only for a type value outside the cases above, since every case returns.
    ThrowSpecificException105(MessageStream() << "Unsupported data type: " << FieldTypeToString(column.Type));
}

std::string MySqlColumnText(const ColumnDefinition& column) {
    std::string text = column.Name + " " + MySqlColumnType(column);
    if (column.CaseInsensitive) text += " COLLATE utf8_general_ci";
    // A primary key gets AUTO_INCREMENT and no NULL or NOT NULL clause.
    if (column.PrimaryKey) {
        text += " PRIMARY KEY AUTO_INCREMENT";
    } else {
        text += column.Nullable ? " NULL" : " NOT NULL";
    }
    return text;
}

std::string MySqlCreateTableText(const TableDefinition& table) {
    // IF NOT EXISTS leaves an existing table as it is; its columns are not compared or altered.
    std::string text = "CREATE TABLE IF NOT EXISTS " + table.Name + "(";
    for (size_t i = 0; i < table.Columns.size(); ++i) {
        if (i > 0) text += ", ";
        text += MySqlColumnText(table.Columns[i]);
    }
    return text + ");";
}

std::vector<std::string> MySqlEnumerationTexts(const EnumerationDefinition& enumeration) {
    std::vector<std::string> texts;
    // Id is the primary key, so INSERT IGNORE below skips a value whose Id is already stored and
    // does not rename it.
    texts.push_back("CREATE TABLE IF NOT EXISTS " + enumeration.Name + "(Id INTEGER PRIMARY KEY, Value TEXT);");
    if (enumeration.Values.empty()) return texts;
    std::string insert = "INSERT IGNORE INTO " + enumeration.Name + "(Id, Value) VALUES ";
    for (size_t i = 0; i < enumeration.Values.size(); ++i) {
        if (i > 0) insert += ", ";
        // Each value becomes a pair such as (1, "Verified"), with the name in double quotes.
        insert += "(" + std::to_string(enumeration.Values[i].Value) + ", \"" + enumeration.Values[i].Name + "\")";
    }
    texts.push_back(insert + ";");
    return texts;
}

std::string MySqlCreateIndexText(const SchemaDefinition& schema, const IndexDefinition& index) {
    std::string text = std::string("CREATE") + (index.Unique ? " UNIQUE" : "") + " INDEX " + MakeIndexName(index) +
                       " ON " + index.TableName + "(";
    for (size_t i = 0; i < index.Columns.size(); ++i) {
        const IndexColumnDefinition& column = index.Columns[i];
        if (i > 0) text += ", ";
        text += column.ColumnName;
        // Json columns throw even though the name was already appended; the partial text is
        // discarded.
        if (column.Type == FieldType::Json) {
            ThrowSpecificException105(MessageStream() << "Can't create index for column with type: "
                                                      << FieldTypeToString(column.Type));
        }
        // MySQL needs a prefix length to index these types; an explicit prefix wins, otherwise the
        // declared length is used, so a Text 50 column gives "Name (50) ASC".
        if (column.Type == FieldType::Text || column.Type == FieldType::Blob || column.Type == FieldType::Hash) {
            std::optional<int64_t> prefix;
            if (column.Prefix.IsSpecified) {
                prefix = column.Prefix.Count;
            } else if (const ColumnDefinition* declared = FindIndexedColumn(schema, index, column)) {
                prefix = DeclaredLength(*declared);
            }
            if (!prefix.has_value()) {
                ThrowSpecificException105(MessageStream() << "Index column " << index.TableName << "."
                                                          << column.ColumnName << " needs a prefix length.");
            }
            text += " (" + std::to_string(*prefix) + ")";
        }
        // Every column gets an explicit direction, ASC unless declared Descending.
        text += column.Direction == Descending ? " DESC" : " ASC";
    }
    return text + ")";
}

std::string MySqlAddForeignKeysText(const std::string& table, const std::vector<ForeignKeyRule>& keys) {
    std::string text = "ALTER TABLE " + table;
    for (size_t i = 0; i < keys.size(); ++i) {
        // Clauses are joined by commas into one statement, without a trailing semicolon.
        if (i > 0) text += ",";
        text += " ADD CONSTRAINT " + keys[i].Name + " FOREIGN KEY (" + keys[i].Column + ") REFERENCES " +
                keys[i].Target.Table + "(" + keys[i].Target.Column + ")";
    }
    return text;
}

std::string CheckTriggerName(const std::string& table, bool onInsert) {
    return "TRG_Check_" + table + (onInsert ? "_Insert" : "_Update");
}

std::string MutabilityTriggerName(const std::string& table) { return "TRG_Mutability_" + table; }

std::string MySqlCheckTriggerText(const TableDefinition& table, bool onInsert) {
    // An empty result means no trigger is created for either event.
    const std::vector<ValueCheckRule> checks = ValueChecksOf(table);
    if (checks.empty()) return {};
    std::string text = "CREATE TRIGGER " + CheckTriggerName(table.Name, onInsert) +
                       (onInsert ? " AFTER INSERT ON " : " AFTER UPDATE ON ") + table.Name +
                       " FOR EACH ROW BEGIN";
    std::string checked;
    std::string anyRefused;
    for (const ValueCheckRule& check : checks) {
        const std::string value = "NEW." + check.Column;
        std::string condition;
        if (check.MaximumLength.has_value()) {
            // LengthInBytes chooses LENGTH, which counts bytes, over CHAR_LENGTH, which counts
            // characters.
            condition = (check.LengthInBytes ? "LENGTH(" : "CHAR_LENGTH(") + value + ") > " +
                        std::to_string(*check.MaximumLength);
        } else {
            // With both bounds, 0 and 100, the condition becomes "NEW.X < 0 OR NEW.X > 100".
            if (check.Minimum.has_value()) condition = value + " < " + std::to_string(*check.Minimum);
            if (check.Maximum.has_value()) {
                if (!condition.empty()) condition += " OR ";
                condition += value + " > " + std::to_string(*check.Maximum);
            }
        }
        // Each check keeps its own IF so the refusal carries that check's message.
        checked += " IF " + condition + " THEN " + Signal(check.Message) + " END IF;";
        // With two checks a and b the result is "IF a OR b THEN IF a THEN ... END IF; IF b THEN
        // ... END IF; END IF;".
        anyRefused += (anyRefused.empty() ? "" : " OR ") + condition;
    }
    // The server runs a trigger's statements one by one for every row: one
    // test of all conditions lets a good row (nearly every row) through at
    // the cost of a single statement.
    if (checks.size() == 1) return text + checked + " END";
    return text + " IF " + anyRefused + " THEN" + checked + " END IF; END";
}

std::string MySqlMutabilityTriggerText(const TableDefinition& table) {
    const std::vector<std::string> columns = ImmutableColumnsOf(table);
    // An empty text makes CreateTrigger skip the table.
    if (columns.empty()) return {};
    std::string text = "CREATE TRIGGER " + MutabilityTriggerName(table.Name) + " BEFORE UPDATE ON " + table.Name +
                       " FOR EACH ROW BEGIN";
    for (const std::string& name : columns) {
        const ColumnDefinition& column = *table.FindColumn(name);
        // Texts compare by their bytes: a change of letter case is a change.
        const bool binary = column.Type == FieldType::Text || column.Type == FieldType::Json;
        const std::string before = binary ? "BINARY OLD." + name : "OLD." + name;
        const std::string after = binary ? "BINARY NEW." + name : "NEW." + name;
        // The NULL-safe <=> treats NULL to NULL as unchanged but NULL to a value, or the reverse,
        // as a change.
        text += " IF NOT (" + after + " <=> " + before + ") THEN " +
                Signal(table.Name + "." + name + " can not be changed.") + " END IF;";
    }
    return text + " END";
}
