#pragma once

#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

// Decides, for one migrator, whether a record that cannot be migrated stops
// the migration at once or is reported, counted and skipped so that the
// table fails only at its end. The mode comes from "config.ini", section
// "SqlMigration", key "ErrorCollectingMode"; it is read once, when the
// collector (and so its migrator) is built.
class MigrationErrorCollector {
public:
    // The target table (the topic when none is given) is the one whose
    // foreign keys a refusal names.
    explicit MigrationErrorCollector(std::string topic, std::string targetTable = "");

    // One Warning line; neither counts nor throws.
    void ReportWarning(const std::exception& error, const std::string& text);

    // One Error line naming the record; then counts it when errors are
    // collected, or else ends the migration: a target's constraint failure
    // as Exception naming the topic, the record and the reason (with the
    // code of `error`), any other by rethrowing it. A failure of the
    // target's storage is no record's: it is rethrown at once, without the
    // line and whatever the mode. Call only from the handler of `error`. A
    // record type is printed by its stream-output operator.
    template <typename Record>
    void ReportError(const std::exception& error, const Record& record) {
        std::ostringstream text;
        text << record;
        ReportError(error, text.str());
    }
    void ReportError(const std::exception& error, const std::string& recordText);
    void ReportError(const std::exception& error, const char* recordText) {
        ReportError(error, std::string(recordText));
    }

    // After the last record: fails with code 101 when errors were collected.
    void Finish() const;

    bool ContinuesOnError() const { return m_continueOnError; }
    int32_t ErrorCount() const { return m_errorCount; }
    const std::string& Topic() const { return m_topic; }

private:
    bool m_continueOnError;
    std::string m_topic;
    std::string m_targetTable;
    int32_t m_errorCount = 0;
};

// A refusal of the target: a constraint (unique, foreign key, NOT NULL,
// check) failed.
bool IsTargetConstraintFailure(const std::exception& error);

// The target cannot store what it is given (its disk is full, a write
// passes the file-size limit, an I/O error): no record is at fault, and
// every later record would fail the same way.
bool IsTargetStorageFailure(const std::exception& error);

// The text of a failure, with what it means for the record in words when it
// is a foreign-key, NOT NULL or duplicate-key failure of the target.
std::string ExplainMigrationFailure(const std::exception& error);

// The text in double quotes, each double quote and backslash inside escaped
// with a backslash.
std::string QuoteEscapedText(const std::string& text);
