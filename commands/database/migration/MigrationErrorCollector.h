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
    explicit MigrationErrorCollector(std::string topic);

    // One Warning line; neither counts nor throws.
    void ReportWarning(const std::exception& error, const std::string& text);

    // One Error line naming the record; then rethrows the exception being
    // handled unless errors are collected, in which case it counts it. Call
    // only from the handler of `error`. A record type is printed by its
    // stream-output operator.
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
    int32_t m_errorCount = 0;
};

// The text in double quotes, each double quote and backslash inside escaped
// with a backslash.
std::string QuoteEscapedText(const std::string& text);
