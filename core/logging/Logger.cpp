#include "core/logging/Logger.h"

#include "core/logging/LogLevel.h"

void Logger::SetLevel(const std::string& levelName) {
    const int32_t level = ParseLogLevel(levelName);
    if (level != LogLevel::None) {
        m_level = level;
    }
}

void Logger::SetLevel(int32_t level) { m_level = level; }

int32_t Logger::GetLevel() const { return m_level; }

void Logger::Log(int32_t level, const std::string& text) {
    if (!(m_level <= level && level < LogLevel::None)) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (m_sink) {
        m_sink(level, text);
    }
}

void Logger::SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    m_sink = std::move(sink);
}

namespace {

Logger& LoggerInstance(int which) {
    static Logger loggers[3];
    return loggers[which];
}

}  // namespace

ILogger& DefaultLogger() { return LoggerInstance(0); }
ILogger& ProtocolLogger() { return LoggerInstance(1); }
ILogger& DatabaseLogger() { return LoggerInstance(2); }
