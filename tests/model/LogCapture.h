#pragma once

#include <mutex>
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
            std::lock_guard<std::mutex> lock(m_mutex);
            m_records.emplace_back(level, text);
        });
    }
    ~LogCapture() {
        m_logger.SetSink(nullptr);
        m_logger.SetLevel(LogLevel::None);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // A copy: background threads of the code under test may still log.
    std::vector<std::pair<int32_t, std::string>> Records() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }

private:
    Logger& m_logger;
    mutable std::mutex m_mutex;
    std::vector<std::pair<int32_t, std::string>> m_records;
};
