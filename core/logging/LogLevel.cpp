#include "core/logging/LogLevel.h"

int32_t ParseLogLevel(const std::string& name) {
    if (name == "Debug") return LogLevel::Debug;
    if (name == "Warning") return LogLevel::Warning;
    if (name == "Error") return LogLevel::Error;
    if (name == "Log") return LogLevel::Log;
    return LogLevel::None;
}

std::string LogLevelLetter(int32_t level) {
    switch (level) {
    case LogLevel::Debug: return "D";
    case LogLevel::Warning: return "W";
    case LogLevel::Error: return "E";
    case LogLevel::Log: return "L";
    case LogLevel::None: return "N";
    default: return "Undefined";
    }
}
