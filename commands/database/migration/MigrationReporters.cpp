/*
 * Builds the milestone lines shared by all migrators as console log records opened with the topic,
 * and writes warnings and errors at levels 1 and 2. LogAndPrintLine is the only function that
 * writes straight to standard output, and it sends the same text to the log as well.
 */
#include "commands/database/migration/MigrationReporters.h"

#include <iostream>

#include "core/logging/LogRecord.h"

namespace {

constexpr int32_t kReporterWarningLevel = 1;
constexpr int32_t kReporterErrorLevel = 2;

}  // namespace

void ReportMigrationPreparing(const std::string& topic) {
    FinishConsoleLogRecord(std::move(StartConsoleLogRecord(topic).AppendText("preparing for migration...")));
}

void ReportMigrationStarted(const std::string& topic) {
    FinishConsoleLogRecord(std::move(StartConsoleLogRecord(topic).AppendText("start migration!")));
}

void ReportMigrationProgress(const std::string& topic, uint64_t count, ConsoleTimePoint start) {
    // The elapsed time since start comes first, then the count and the words.
    FinishConsoleLogRecord(std::move(
        StartConsoleLogRecord(topic).AppendElapsed(start).AppendUInt64(count).AppendText(" records were processed")));
}

void ReportMigrationFinished(const std::string& topic, uint64_t count, ConsoleTimePoint start) {
    FinishConsoleLogRecord(std::move(StartConsoleLogRecord(topic)
                                         .AppendElapsed(start)
                                         .AppendText("migration is finished! ")
                                         .AppendUInt64(count)
                                         .AppendText(" records were processed")));
}

void ReportMigrationError(const std::string& topic, uint64_t recordNumber, const std::string& text) {
    FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel(topic, kReporterErrorLevel)
                                         .AppendText("migration error for record number ")
                                         .AppendUInt64(recordNumber)
                                         .AppendText(": ")
                                         .AppendText(text)));
}

void ReportMigrationWarning(const std::string& topic, uint64_t recordNumber, const std::string& text) {
    FinishConsoleLogRecord(std::move(StartConsoleLogRecordAtLevel(topic, kReporterWarningLevel)
                                         .AppendText("migration warning for record number ")
                                         .AppendUInt64(recordNumber)
                                         .AppendText(": ")
                                         .AppendText(text)));
}

void LogAndPrintLine(const std::string& text, int32_t level) {
    {
        // The inner block ends the log record's lifetime before the console write, so the record
        // is finished first.
        LogRecord record = LogRecordStart(level);
        record << text;
    }
    // The flush shows the line at once, even when standard output is a pipe or a file.
    std::cout << text << '\n' << std::flush;
}
