/*
 * Decides what happens to each record that cannot be migrated, and adds words that help an
 * operator find and repair it. The constructor reads the collecting mode once. ReportError writes
 * an Error line and then either counts the record, so the caller can skip it, or ends the
 * migration. Finish turns a nonzero count into one failure after the last record. A refusal of the
 * target is rethrown as an Exception whose reason comes from ExplainMigrationFailure and, for a
 * foreign key, from ForeignKeysOf. A storage failure skips all of this.
 */
#include "commands/database/migration/MigrationErrorCollector.h"

#include <vector>

#include "base/Exception.h"
#include "commands/database/ConsoleLogRecord.h"
#include "core/config/ConfigFile.h"
#include "core/config/Settings.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/NotificationDatabaseSchema.h"
#include "persistency/schema/StatisticsDatabaseSchemas.h"

namespace {

constexpr int32_t kCollectorWarningLevel = 1;
constexpr int32_t kCollectorErrorLevel = 2;
// Used when the failure carries no code of its own, and by Finish.
constexpr int32_t kMigrationFailedCode = 101;

// Either the typed exception or the message text is enough, in either capitalisation, so a
// back-end that reports only text is still recognised.
bool IsForeignKeyFailure(const std::exception& error) {
    const std::string text = error.what();
    return dynamic_cast<const db::ForeignKeyConstraintException*>(&error) != nullptr ||
           text.find("FOREIGN KEY constraint") != std::string::npos ||
           text.find("foreign key constraint") != std::string::npos;
}

// "table T, whose AccountId refers to Account": the references that failed
// when the back-end told them or they were looked up, else every reference
// of the target table (of the migration's schemas) as the ones that may
// have; "" for a table that has none.
std::string ForeignKeysOf(const std::string& table, const std::exception& error) {
    const auto* failure = dynamic_cast<const db::ForeignKeyConstraintException*>(&error);
    // Only the first reference supplies the table name. For references A to X and B to Y this
    // gives "table T, whose A refers to X, B refers to Y".
    if (failure != nullptr && !failure->FailedReferences().empty()) {
        std::string text;
        for (const db::ForeignKeyReference& reference : failure->FailedReferences()) {
            text += (text.empty() ? "table " + reference.table + ", whose " : std::string(", ")) +
                    reference.column + " refers to " + reference.referredTable;
        }
        return text;
    }
    // Built once, on the first call. Only these three schemas are searched, so a table that is in
    // none of them gives "".
    static const std::vector<SchemaDefinition> schemas = {
        DeclareManagementDatabaseSchema(), DeclareNotificationDatabaseSchema(), DeclareAggregationDatabaseSchema()};
    for (const SchemaDefinition& schema : schemas) {
        const TableDefinition* found = schema.FindTable(table);
        // The first schema that holds the table decides, even when that table has no foreign keys.
        if (found == nullptr) continue;
        std::string keys;
        size_t count = 0;
        for (const ColumnDefinition& column : found->Columns) {
            if (!column.ForeignKey) continue;
            keys += (keys.empty() ? "" : ", ") + column.Name + " refers to " + column.ForeignKey->Table;
            ++count;
        }
        if (keys.empty()) return "";
        // For AccountId to Account and LabelId to Label this gives "table T, whose AccountId
        // refers to Account, LabelId refers to Label (one of these failed)".
        return "table " + table + ", whose " + keys + (count > 1 ? " (one of these failed)" : "");
    }
    return "";
}

}  // namespace

std::string QuoteEscapedText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// m_topic is declared before m_targetTable, so it is already set when the fallback reads it.
// Swapping the order of the two fields would read an unset string.
MigrationErrorCollector::MigrationErrorCollector(std::string topic, std::string targetTable)
    : m_topic(std::move(topic)), m_targetTable(targetTable.empty() ? m_topic : std::move(targetTable)) {
    Settings settings;
    ConfigFile::ReadSection("SqlMigration", settings);
    // A missing key reads as 0, which stops the migration at the first bad record. Any other
    // number turns collecting on.
    m_continueOnError = settings.GetEntry("ErrorCollectingMode").GetInt(0) != 0;
}

void MigrationErrorCollector::ReportWarning(const std::exception& error, const std::string& text) {
    FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel(m_topic, kCollectorWarningLevel)
                                         .AppendText("Warning: ")
                                         .AppendText(QuoteEscapedText(error.what()))
                                         .AppendText(". ")
                                         .AppendText(text)));
}

void MigrationErrorCollector::ReportError(const std::exception& error, const std::string& recordText) {
    // A bare throw rethrows the exception now being handled; called outside a handler, it ends the
    // program. A storage failure leaves before the Error line is written, in both modes.
    if (IsTargetStorageFailure(error)) throw;
    FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel(m_topic, kCollectorErrorLevel)
                                         .AppendText("Error: ")
                                         .AppendText(QuoteEscapedText(error.what()))
                                         .AppendText(". Current record: ")
                                         .AppendText(recordText)));
    // The error counts against the table only when Finish runs, and the caller goes on to the next
    // record.
    if (m_continueOnError) {
        ++m_errorCount;
        return;
    }
    // A target's refusal names neither the source record nor what to do.
    if (IsTargetConstraintFailure(error)) {
        // The own code is kept when the failure is an Exception; otherwise it is 101. The message
        // reads "[topic] The record R cannot be migrated: text (hint) [table ..., whose ...]".
        const Exception* own = dynamic_cast<const Exception*>(&error);
        std::string reason = ExplainMigrationFailure(error);
        const std::string keys = IsForeignKeyFailure(error) ? ForeignKeysOf(m_targetTable, error) : std::string();
        if (!keys.empty()) reason += " [" + keys + "]";
        throw Exception("[" + m_topic + "] The record " + recordText + " cannot be migrated: " + reason,
                        own != nullptr ? own->Code() : kMigrationFailedCode);
    }
    // Failures that are not constraint failures leave unchanged, after their Error line.
    throw;
}

// The text check catches back-ends that report a failure only as text. Duplicate-key and check
// failures count only through the typed exception.
bool IsTargetConstraintFailure(const std::exception& error) {
    const std::string text = error.what();
    return dynamic_cast<const db::ConstraintException*>(&error) != nullptr ||
           text.find("NOT NULL constraint failed") != std::string::npos ||
           text.find("FOREIGN KEY constraint failed") != std::string::npos;
}

bool IsTargetStorageFailure(const std::exception& error) {
    return dynamic_cast<const db::StorageFailureException*>(&error) != nullptr;
}

std::string ExplainMigrationFailure(const std::exception& error) {
    const std::string text = error.what();
    const auto has = [&text](const char* part) { return text.find(part) != std::string::npos; };
    const char* hint = nullptr;
    // The first match wins, so the foreign-key hint goes before the other two. A failure that
    // matches none of them gives back its text unchanged.
    if (IsForeignKeyFailure(error)) {
        hint = "the record refers to a row the target does not hold (a foreign key): the referred record is "
               "missing from its source table or its table is not migrated yet";
    } else if (has("NOT NULL constraint failed") || has("cannot be null") || has("doesn't have a default value")) {
        hint = "a column that needs a value gets none from the record: its source field is empty";
    } else if (dynamic_cast<const db::UniqueKeyConstraintException*>(&error) != nullptr ||
               has("UNIQUE constraint failed") || has("Duplicate entry")) {
        hint = "a row with the same key is already in the target";
    }
    return hint == nullptr ? text : text + " (" + hint + ")";
}

void MigrationErrorCollector::Finish() const {
    // In stopping mode the count stays 0, so this never throws there.
    if (m_continueOnError && m_errorCount > 0) {
        throw Exception("Migration failed because of " + std::to_string(m_errorCount) + " errors.",
                        kMigrationFailedCode);
    }
}
