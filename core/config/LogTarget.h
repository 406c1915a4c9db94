#pragma once

#include <cstdint>
#include <string>

#include "base/Fraction.h"

// The program's defaults for one logger, applied by Logger::Configure.
struct LogTarget {
    // Fills the defaults; at level Debug the limits are 50 MiB per file and
    // 500 MiB in total instead of 5 and 50 MiB.
    explicit LogTarget(int32_t level);

    // Sets the Debug limits when the level is Debug.
    void ApplyDebugDefaults();

    int32_t level;
    std::string programBaseName;
    std::string description;
    bool createFolder = true;
    bool memorySink = false;
    bool fileLogging = true;
    Fraction totalLogsLimit;
    Fraction singleLogLimit;
};

constexpr int64_t kMebibyte = 1048576;
