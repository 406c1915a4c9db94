#pragma once

#include <cstdint>
#include <string>

// Log levels are plain integers; a record is written when the logger's
// threshold is at most its level and the level is below None.
struct LogLevel {
    enum : int32_t { Debug = 0, Warning = 1, Error = 2, Log = 3, None = 4 };
};

// "Debug", "Warning", "Error", "Log" (exact case) or None for anything else.
int32_t ParseLogLevel(const std::string& name);
// "D", "W", "E", "L", "N", or "Undefined" for any other value.
std::string LogLevelLetter(int32_t level);
