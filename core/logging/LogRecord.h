#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "core/logging/ILogger.h"
#include "core/logging/LogLevel.h"
#include "core/logging/OptionalValue.h"

// One log statement: started at a level on a logger, filled with <<, and
// committed when the statement ends. Committing never throws; a logger
// failure is reported on standard error instead.
class LogRecord {
public:
    LogRecord(ILogger& logger, int32_t level);
    LogRecord(LogRecord&& other) noexcept = default;
    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;
    LogRecord& operator=(LogRecord&&) = delete;
    ~LogRecord();

    // Appending never throws: a failing insertion leaves the text as it was.
    template <typename T>
    LogRecord& operator<<(const T& value) {
        if (m_stream) {
            try {
                *m_stream << value;
            } catch (...) {
            }
        }
        return *this;
    }
    // The held value, whether or not it is present.
    LogRecord& operator<<(const OptionalValue<int32_t>& value) { return *this << value.Value(); }

    // The text composed so far ("*StreamError*" when the record has no stream).
    std::string Text() const;
    int32_t Level() const { return m_level; }

private:
    void Commit() noexcept;

    ILogger* m_logger;
    int32_t m_level;
    std::unique_ptr<std::ostringstream> m_stream;
};

// Records on the default logger.
LogRecord LogRecordStart(int32_t level);
// A record that is never written.
LogRecord LogRecordStartNone();
// Records on the "Protocol" and database loggers.
LogRecord ProtocolLogRecordStart(int32_t level);
LogRecord DatabaseLogRecordStart(int32_t level);

std::string LogRecordText(const LogRecord& record);
