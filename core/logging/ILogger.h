#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "base/Fraction.h"

// The error a logger reports to its listener for every record of level Error.
struct LoggedError {
    int32_t code = 0;
    std::string text;
};

// Observer of every record of a logger (also of records kept out of the
// outputs by threshold or filters). Called with the listener mutex held.
class ILoggerListener {
public:
    virtual ~ILoggerListener() = default;
    virtual void OnErrorRecord(const std::string& contextText1, const std::string& contextText2,
                               const std::string& contextText3, const std::string& errorText,
                               int32_t errorCode,
                               const std::optional<std::string>& errorContextText) = 0;
    virtual void OnRecord(const std::string& contextText1, const std::string& contextText2,
                          const std::string& contextText3) = 0;
};

// A calendar date; the date part of log file names.
struct LogDate {
    int32_t year = 1400;
    int32_t month = 1;
    int32_t day = 1;
    friend bool operator==(const LogDate&, const LogDate&) = default;
};

// One block of a memory ring sink: its start and the full block size.
struct MemorySinkBlock {
    const char* start = nullptr;
    uint64_t size = 0;
};

class IMemorySinkBlockEnumerator {
public:
    virtual ~IMemorySinkBlockEnumerator() = default;
    // Stores the next block and returns true, or false after the last one.
    virtual bool Next(MemorySinkBlock& block) = 0;
};

// The interface through which every logger is used. Loggers are shared by
// all threads: the output mutex guards threshold, filters, file and memory
// sink; the listener mutex guards the listener and the context texts.
// Operations noted "configuration time" take no lock.
class ILogger {
public:
    virtual ~ILogger() = default;

    // Level by name; an unknown name leaves the threshold unchanged.
    virtual void SetLevel(const std::string& levelName) = 0;
    virtual void SetLevel(int32_t level) = 0;
    virtual int32_t GetLevel() const = 0;
    // Folder under which the logger's own folder lies; empty is ignored.
    virtual void SetLogsLocation(const std::string& folder) = 0;
    virtual void SetContextText3(const std::string& text) = 0;
    virtual void SetContextText1(const std::string& text) = 0;
    virtual void SetContextText2(const std::string& text) = 0;
    virtual void SetErrorContextText(const std::string& text) = 0;
    virtual void SetListener(const std::shared_ptr<ILoggerListener>& listener) = 0;
    // Records must contain the inclusion filter and must not contain the
    // exclusion filter (plain substrings; empty = no filter), except at
    // threshold Log.
    virtual void SetInclusionFilter(const std::string& filter) = 0;
    virtual void SetExclusionFilter(const std::string& filter) = 0;
    // Base of the log file names and of the logger's folder; empty = no file.
    virtual void SetFileBaseName(const std::string& first, const std::string& second) = 0;
    virtual void SetFileBaseName(const std::string& baseName) = 0;
    // Logs "Logging started: " or "Logging reconfigured: " and the text when it changes.
    virtual void SetDescription(const std::string& description) = 0;
    // Configuration time: whether a missing log folder is created.
    virtual void SetCreateFolder(bool create) = 0;
    // Writes one record to the outputs it passes, then tells the listener.
    virtual void Log(int32_t level, const std::string& text) = 0;
    virtual void ClearOptionFlag() = 0;
    virtual void SetOptionFlag() = 0;
    // Configuration time: byte limits of one file and of the whole folder; a
    // limit of 0 or less is left unchanged, and the total never ends up
    // smaller than the single limit.
    virtual void SetSizeLimits(const Fraction& singleLimit, const Fraction& totalLimit) = 0;
    virtual Fraction GetSingleLogLimit() const = 0;
    virtual Fraction GetTotalLogsLimit() const = 0;
    // On: one undated file, never switched for date or size (rotated by others).
    virtual void SetExternalLogRotation(bool external) = 0;
    // The next record goes to a new file.
    virtual void RequestFileSwitch() = 0;
    // Path of the file to open next; no date = the undated file.
    virtual std::string BuildLogFilePath(const std::string& baseName, bool create,
                                         const std::optional<LogDate>& date) = 0;
    virtual std::string GetLogsLocation() = 0;
    virtual std::string GetLogFolder(const std::string& baseName, bool create) = 0;
    // Keeps the latest lines in a ring of 16 blocks of capacity/16 bytes.
    virtual void OpenMemorySink(const Fraction& capacity) = 0;
    virtual void CloseMemorySink() = 0;
    virtual void DumpMemorySink(std::ostream& stream) = 0;
    // Takes no lock: for a moment when no records are written.
    virtual std::unique_ptr<IMemorySinkBlockEnumerator> EnumerateMemorySinkBlocks() = 0;
    // Configuration time: closes the file until ResumeFileLogging.
    virtual void StopFileLogging() = 0;
    virtual void ResumeFileLogging() = 0;
};

// The three process-wide loggers. Each record-start function looks its
// logger up when the record starts.
ILogger& DefaultLogger();
ILogger& ProtocolLogger();
ILogger& DatabaseLogger();
