#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/logging/ILogger.h"

// "base[_YYYY_MM_DD][.n].log"; no date for an undated (externally rotated) file.
std::string MakeLogFileName(const std::string& baseName, const std::optional<LogDate>& date,
                            int64_t sequence);
// "YYYY_MM_DD", or empty for no date.
std::string FormatLogFileDate(const std::optional<LogDate>& date);
// The ".n" before the extension of a log file name, or 0.
int64_t ReadLogFileSequence(const std::string& path);
// True for a name this base name's logger writes: base, an optional
// "_YYYY_MM_DD", an optional ".n", then ".log".
bool IsOwnLogFileName(const std::string& fileName, const std::string& baseName);

struct LogFolderEntry {
    std::string path;
    uint64_t size = 0;
    int64_t lastWriteTime = 0;  // seconds since 1970-01-01 UTC
};

// The files of a folder (empty when it does not exist), ordered oldest
// first; among equal times, by the date and sequence in their names.
// Failures are FileSystemHelper's (codes 11003 and 11012).
std::vector<LogFolderEntry> ListLogFolder(const std::string& folder);
