#pragma once

#include <cstdint>
#include <string>

#include "commands/database/ConsoleLogRecord.h"

// The milestone lines every migrator writes, in the same words for all of
// them: each one a console-echo line opened by "[topic] ".
void ReportMigrationPreparing(const std::string& topic);
void ReportMigrationStarted(const std::string& topic);
void ReportMigrationProgress(const std::string& topic, uint64_t count, ConsoleTimePoint start);
void ReportMigrationFinished(const std::string& topic, uint64_t count, ConsoleTimePoint start);
// The record number is the caller's record count, not the record's id.
void ReportMigrationError(const std::string& topic, uint64_t recordNumber, const std::string& text);
void ReportMigrationWarning(const std::string& topic, uint64_t recordNumber, const std::string& text);

// A plain line of the command itself: the log at the level, and the console
// without topic or level word.
void LogAndPrintLine(const std::string& text, int32_t level);
