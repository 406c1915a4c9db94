#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "core/logging/ILogger.h"

// The program's logger. Starts at threshold None, so it writes nothing until
// configured. A test sink may observe every written record.
class Logger : public ILogger {
public:
    using Sink = std::function<void(int32_t level, const std::string& text)>;

    Logger() = default;

    void SetLevel(const std::string& levelName) override;
    void SetLevel(int32_t level) override;
    int32_t GetLevel() const override;
    void Log(int32_t level, const std::string& text) override;

    // Replaces the output; an empty sink drops written records.
    void SetSink(Sink sink);

private:
    std::atomic<int32_t> m_level{4};
    std::mutex m_outputMutex;
    Sink m_sink;
};
