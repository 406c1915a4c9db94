#include "commands/database/ConsoleLogRecord.h"

#include <iostream>

#include "core/util/NumberTexts.h"

ConsoleTimePoint UniversalTimeNow() { return std::chrono::system_clock::now(); }

ConsoleLogRecord::ConsoleLogRecord(const std::string& topic, int32_t level) : m_record(LogRecordStart(level)) {
    const std::string prefix = "[" + topic + "] ";
    *m_record << prefix;
    std::cout << prefix;
    if (level == 1) std::cout << "Warning! ";
    if (level == 2) std::cout << "Error! ";
}

ConsoleLogRecord::ConsoleLogRecord(ConsoleLogRecord&& other) noexcept : m_record(std::move(other.m_record)) {
    other.m_record.reset();
}

ConsoleLogRecord::~ConsoleLogRecord() {
    if (!m_record) return;
    try {
        std::cout << '\n' << std::flush;
    } catch (...) {
    }
    m_record.reset();  // commits the log line
}

ConsoleLogRecord& ConsoleLogRecord::Append(const std::string& text) {
    if (m_record) {
        *m_record << text;
        std::cout << text;
    }
    return *this;
}

ConsoleLogRecord& ConsoleLogRecord::AppendText(const std::string& text) { return Append(text); }
ConsoleLogRecord& ConsoleLogRecord::AppendText(const char* text) { return Append(text ? text : ""); }
ConsoleLogRecord& ConsoleLogRecord::AppendInt(int32_t value) { return Append(std::to_string(value)); }
ConsoleLogRecord& ConsoleLogRecord::AppendInt(const OptionalValue<int32_t>& value) {
    return AppendInt(value.Value());
}
ConsoleLogRecord& ConsoleLogRecord::AppendUInt64(uint64_t value) { return Append(std::to_string(value)); }

ConsoleLogRecord& ConsoleLogRecord::AppendElapsed(ConsoleTimePoint start) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(UniversalTimeNow() - start).count();
    return Append("(" + DoubleToString(static_cast<double>(micros) / 1000000.0, 4, false, ',') + "s) ");
}

ConsoleLogRecord StartConsoleLogRecord(const std::string& topic) { return ConsoleLogRecord(topic, 3); }

ConsoleLogRecord StartConsoleLogRecordAtLevel(const std::string& topic, int32_t level) {
    return ConsoleLogRecord(topic, level);
}

void FinishConsoleLogRecord(ConsoleLogRecord&& record) { ConsoleLogRecord finished(std::move(record)); }
