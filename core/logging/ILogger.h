#pragma once

#include <cstdint>
#include <string>

// The interface through which every logger is used. Loggers are shared by
// all threads; implementations lock what they change.
class ILogger {
public:
    virtual ~ILogger() = default;

    // Level by name; an unknown name leaves the threshold unchanged.
    virtual void SetLevel(const std::string& levelName) = 0;
    virtual void SetLevel(int32_t level) = 0;
    virtual int32_t GetLevel() const = 0;

    // Writes one record: to the outputs when it passes threshold and filters.
    virtual void Log(int32_t level, const std::string& text) = 0;
};

// The three process-wide loggers. Each record-start function looks its
// logger up when the record starts.
ILogger& DefaultLogger();
ILogger& ProtocolLogger();
ILogger& DatabaseLogger();
