#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/logging/LogLevel.h"
#include "core/logging/Logger.h"

// Captures what the default logger writes at any level while alive.
class LogCapture {
public:
    LogCapture() : m_logger(dynamic_cast<Logger&>(DefaultLogger())) {
        m_logger.SetLevel(LogLevel::Debug);
        m_logger.SetSink([this](int32_t level, const std::string& text) {
            m_records.emplace_back(level, text);
        });
    }
    ~LogCapture() {
        m_logger.SetSink(nullptr);
        m_logger.SetLevel(LogLevel::None);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::pair<int32_t, std::string>>& Records() const { return m_records; }

private:
    Logger& m_logger;
    std::vector<std::pair<int32_t, std::string>> m_records;
};
