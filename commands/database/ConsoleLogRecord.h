#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "core/logging/LogRecord.h"
#include "core/logging/OptionalValue.h"

// A point in universal time that progress lines measure elapsed time from.
using ConsoleTimePoint = std::chrono::system_clock::time_point;
ConsoleTimePoint UniversalTimeNow();

// One progress line of a database command: a record of the default logger
// whose text is also written to standard output, opened by "[topic] ". The
// line is finished when the record ends, also when an exception leaves the
// caller, so the console never keeps a half line.
class ConsoleLogRecord {
public:
    ConsoleLogRecord(const std::string& topic, int32_t level);
    ConsoleLogRecord(ConsoleLogRecord&& other) noexcept;
    ConsoleLogRecord(const ConsoleLogRecord&) = delete;
    ConsoleLogRecord& operator=(const ConsoleLogRecord&) = delete;
    ConsoleLogRecord& operator=(ConsoleLogRecord&&) = delete;
    ~ConsoleLogRecord();

    ConsoleLogRecord& AppendText(const std::string& text);
    ConsoleLogRecord& AppendText(const char* text);
    // An unset optional prints the value it holds (0 by default).
    ConsoleLogRecord& AppendInt(int32_t value);
    ConsoleLogRecord& AppendInt(const OptionalValue<int32_t>& value);
    ConsoleLogRecord& AppendUInt64(uint64_t value);
    // "(seconds with four decimals" "s) ".
    ConsoleLogRecord& AppendElapsed(ConsoleTimePoint start);

private:
    ConsoleLogRecord& Append(const std::string& text);

    std::optional<LogRecord> m_record;
};

// At level Log (3).
ConsoleLogRecord StartConsoleLogRecord(const std::string& topic);
// Level 1 adds "Warning! " and level 2 "Error! " on the console only; the
// log line carries the level in its level letter.
ConsoleLogRecord StartConsoleLogRecordAtLevel(const std::string& topic, int32_t level);
// Line feed and flush on the console; commits the log record.
void FinishConsoleLogRecord(ConsoleLogRecord&& record);
