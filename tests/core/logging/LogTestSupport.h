#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/logging/Logger.h"
#include "platform/Clock.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFile.h"

namespace logtest {

// A clock the test moves by hand.
struct ManualClock {
    platform::LocalDateTime now{2019, 7, 15, 10, 22, 33, 12345};
    Logger::Clock Function() {
        return [this] { return now; };
    }
};

inline std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream text(testsupport::ReadTextFile(path));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// The text after the "[date] [L] [thread] " prefix of a log line.
inline std::string TextOf(const std::string& line) {
    size_t position = 0;
    for (int i = 0; i < 3 && position != std::string::npos; ++i) {
        position = line.find("] ", position);
        if (position != std::string::npos) position += 2;
    }
    return position == std::string::npos ? line : line.substr(position);
}

inline std::vector<std::string> TextsOf(const std::string& path) {
    std::vector<std::string> texts;
    for (const std::string& line : ReadLines(path)) texts.push_back(TextOf(line));
    return texts;
}

// File names in a folder, sorted.
inline std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Captures what the default logger writes while alive (at threshold Debug
// unless told otherwise) and puts the logger back as it was.
class DefaultLoggerCapture {
public:
    explicit DefaultLoggerCapture(int32_t level = 0)
        : m_logger(static_cast<Logger&>(DefaultLogger())), m_previousLevel(m_logger.GetLevel()) {
        m_logger.SetLevel(level);
        m_logger.SetSink([this](int32_t recordLevel, const std::string& text) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_records.emplace_back(recordLevel, text);
        });
    }
    ~DefaultLoggerCapture() {
        m_logger.SetSink(nullptr);
        m_logger.SetLevel(m_previousLevel);
    }
    DefaultLoggerCapture(const DefaultLoggerCapture&) = delete;
    DefaultLoggerCapture& operator=(const DefaultLoggerCapture&) = delete;

    std::vector<std::pair<int32_t, std::string>> Records() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& record : Records()) texts.push_back(record.second);
        return texts;
    }
    bool Contains(const std::string& text) const {
        for (const auto& record : Records()) {
            if (record.second == text) return true;
        }
        return false;
    }

private:
    Logger& m_logger;
    int32_t m_previousLevel;
    mutable std::mutex m_mutex;
    std::vector<std::pair<int32_t, std::string>> m_records;
};

}  // namespace logtest
