#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/logging/ILogger.h"
#include "platform/AppendOnlyFile.h"
#include "platform/Clock.h"

class MemoryLoggerCyclicBufferSink;
class MemorySinkStream;
struct LogTarget;

// The program's logger (the only ILogger). Starts at threshold None with no
// file base name, so it writes nothing until it is configured.
class Logger : public ILogger {
public:
    using Clock = std::function<platform::LocalDateTime()>;
    using Sink = std::function<void(int32_t level, const std::string& text)>;

    Logger();
    ~Logger() override;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void SetLevel(const std::string& levelName) override;
    void SetLevel(int32_t level) override;
    int32_t GetLevel() const override;
    void SetLogsLocation(const std::string& folder) override;
    void SetContextText3(const std::string& text) override;
    void SetContextText1(const std::string& text) override;
    void SetContextText2(const std::string& text) override;
    void SetErrorContextText(const std::string& text) override;
    void SetListener(const std::shared_ptr<ILoggerListener>& listener) override;
    void SetInclusionFilter(const std::string& filter) override;
    void SetExclusionFilter(const std::string& filter) override;
    void SetFileBaseName(const std::string& first, const std::string& second) override;
    void SetFileBaseName(const std::string& baseName) override;
    void SetDescription(const std::string& description) override;
    void SetCreateFolder(bool create) override;
    void Log(int32_t level, const std::string& text) override;
    void ClearOptionFlag() override;
    void SetOptionFlag() override;
    void SetSizeLimits(const Fraction& singleLimit, const Fraction& totalLimit) override;
    Fraction GetSingleLogLimit() const override;
    Fraction GetTotalLogsLimit() const override;
    void SetExternalLogRotation(bool external) override;
    void RequestFileSwitch() override;
    std::string BuildLogFilePath(const std::string& baseName, bool create,
                                 const std::optional<LogDate>& date) override;
    std::string GetLogsLocation() override;
    std::string GetLogFolder(const std::string& baseName, bool create) override;
    void OpenMemorySink(const Fraction& capacity) override;
    void CloseMemorySink() override;
    void DumpMemorySink(std::ostream& stream) override;
    std::unique_ptr<IMemorySinkBlockEnumerator> EnumerateMemorySinkBlocks() override;
    void StopFileLogging() override;
    void ResumeFileLogging() override;

    // Applies a target, then the "Logging" section of the configuration
    // file (empty path: config.ini in the program folder), then logs the
    // start record. loggerName is empty for the default logger.
    static void Configure(ILogger& logger, const std::string& loggerName, const LogTarget& target,
                          const std::string& configurationFilePath);

    // The source of the local time for every line (tests set a fixed clock).
    void SetClock(Clock clock);
    // An extra output for tests: gets every record that would reach the log
    // file (threshold and filters applied), whether or not a file is set.
    void SetSink(Sink sink);
    // The option flag (stored only).
    bool GetOptionFlag() const { return m_optionFlag; }

private:
    bool IsFilteredOut(const std::string& text) const;
    bool ShouldWriteToFile(int32_t level) const;
    void WriteToFile(int32_t level, const std::string& text);
    void WriteToMemorySink(int32_t level, const std::string& text);
    bool OpenLogFile(const platform::LocalDateTime& now, int64_t threadId, const LogDate& today);
    void ReportUnusableLogFolder(const std::string& folder, const std::string& reason);
    void CheckSingleLimit();
    void PruneLogFolder();
    void NotifyListener(int32_t level, const std::string& text);
    platform::LocalDateTime Now() const;

    int32_t m_level = 4;
    std::string m_contextText1;
    std::string m_contextText2;
    std::weak_ptr<ILoggerListener> m_listener;
    mutable std::mutex m_listenerMutex;
    std::string m_contextText3;
    std::optional<std::string> m_errorContextText;
    std::string m_inclusionFilter;
    std::string m_exclusionFilter;
    std::string m_fileBaseName;
    std::unique_ptr<platform::AppendOnlyFile> m_file;
    std::string m_lastFilePath;
    bool m_createFolder = true;
    bool m_switchPending = false;
    bool m_optionFlag = true;
    mutable std::mutex m_outputMutex;
    LogDate m_lastWriteDate;
    Fraction m_totalLogsLimit{50 * 1048576LL, 1};
    Fraction m_singleLogLimit{5 * 1048576LL, 1};
    std::string m_description;
    bool m_started = false;
    bool m_externalRotation = false;
    std::string m_customLogsLocation;
    std::unique_ptr<MemoryLoggerCyclicBufferSink> m_memorySink;
    std::unique_ptr<MemorySinkStream> m_memorySinkStream;
    bool m_sizeExceeded = false;
    bool m_fileOutputStopped = false;
    // Set when the log file could not be opened: the commands go on without
    // it (after one warning on stderr) until the location or name changes.
    bool m_fileUnusable = false;
    // Set when a logger that may not create its folder found no file to
    // open: no new look before this time of the steady clock.
    std::optional<std::chrono::milliseconds> m_nextFolderLook;

    Clock m_clock;
    Sink m_sink;
};

// Owner of one process-wide logger.
using LoggerOwner = std::unique_ptr<ILogger>;
// Constructs a fresh Logger into the owner.
void CreateLogger(LoggerOwner& owner);

// The file base name of the running program: its file name without the
// extension, cut before the first "." ("quindle" for .../quindle).
const std::string& GetProgramBaseName();

// Finds the folder every logger writes to when it has no "LogsLocation" of
// its own; handed over by Logger::Configure and called at the first file a
// logger opens. Until then such a logger reports its folder unusable
// instead of writing where the process happens to run.
using LogsFolderLookup = std::function<std::string()>;
void SetDefaultLogsFolder(LogsFolderLookup lookup);
