#include "core/logging/LogRecord.h"

#include <iostream>

LogRecord::LogRecord(ILogger& logger, int32_t level)
    : m_logger(&logger), m_level(level), m_stream(std::make_unique<std::ostringstream>()) {}

LogRecord::~LogRecord() {
    if (m_logger != nullptr && m_stream) {
        Commit();
    }
}

std::string LogRecord::Text() const { return m_stream ? m_stream->str() : "*StreamError*"; }

void LogRecord::Commit() noexcept {
    const std::string text = Text();
    try {
        m_logger->Log(m_level, text);
    } catch (...) {
        try {
            std::cerr << "Failed to log message: [" << LogLevelLetter(m_level) << "] " << text
                      << std::endl;
        } catch (...) {
        }
    }
    m_stream.reset();
}

LogRecord LogRecordStart(int32_t level) { return LogRecord(DefaultLogger(), level); }

LogRecord LogRecordStartNone() { return LogRecord(DefaultLogger(), LogLevel::None); }

LogRecord ProtocolLogRecordStart(int32_t level) { return LogRecord(ProtocolLogger(), level); }

LogRecord DatabaseLogRecordStart(int32_t level) { return LogRecord(DatabaseLogger(), level); }

std::string LogRecordText(const LogRecord& record) { return record.Text(); }
