#include "commands/database/migration/MigrationErrorCollector.h"

#include "base/Exception.h"
#include "commands/database/ConsoleLogRecord.h"
#include "core/config/ConfigFile.h"
#include "core/config/Settings.h"
#include "db/DbExceptions.h"

namespace {

constexpr int32_t kCollectorWarningLevel = 1;
constexpr int32_t kCollectorErrorLevel = 2;
constexpr int32_t kMigrationFailedCode = 101;

}  // namespace

std::string QuoteEscapedText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

MigrationErrorCollector::MigrationErrorCollector(std::string topic) : m_topic(std::move(topic)) {
    Settings settings;
    ConfigFile::ReadSection("SqlMigration", settings);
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
    FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel(m_topic, kCollectorErrorLevel)
                                         .AppendText("Error: ")
                                         .AppendText(QuoteEscapedText(error.what()))
                                         .AppendText(". Current record: ")
                                         .AppendText(recordText)));
    if (m_continueOnError) {
        ++m_errorCount;
        return;
    }
    // A target's refusal names neither the source record nor what to do.
    if (IsTargetConstraintFailure(error)) {
        const Exception* own = dynamic_cast<const Exception*>(&error);
        throw Exception("[" + m_topic + "] The record " + recordText + " cannot be migrated: " +
                            ExplainMigrationFailure(error),
                        own != nullptr ? own->Code() : kMigrationFailedCode);
    }
    throw;
}

bool IsTargetConstraintFailure(const std::exception& error) {
    const std::string text = error.what();
    return dynamic_cast<const db::ConstraintException*>(&error) != nullptr ||
           text.find("NOT NULL constraint failed") != std::string::npos ||
           text.find("FOREIGN KEY constraint failed") != std::string::npos;
}

std::string ExplainMigrationFailure(const std::exception& error) {
    const std::string text = error.what();
    const auto has = [&text](const char* part) { return text.find(part) != std::string::npos; };
    const char* hint = nullptr;
    if (dynamic_cast<const db::ForeignKeyConstraintException*>(&error) != nullptr || has("FOREIGN KEY constraint") ||
        has("foreign key constraint")) {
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
    if (m_continueOnError && m_errorCount > 0) {
        throw Exception("Migration failed because of " + std::to_string(m_errorCount) + " errors.",
                        kMigrationFailedCode);
    }
}
