#include "core/logging/Logger.h"

#include <filesystem>
#include <iostream>
#include <set>
#include <stdexcept>

#include "base/PathJoin.h"
#include "core/logging/LogFileNames.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogLine.h"
#include "core/logging/MemoryLoggerCyclicBufferSink.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/IClock.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemError.h"
#include "platform/ThreadIdentity.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kLoggedErrorCode = 101;
constexpr uint64_t kMemorySinkBlockCount = 16;
constexpr size_t kMemorySinkStreamBuffer = 4096;
// How long a logger that may not create its folder trusts that the folder
// is still missing: every record would otherwise look for it again.
constexpr std::chrono::milliseconds kMissingFolderLookPause{1000};

LogDate DateOf(const platform::LocalDateTime& time) {
    return LogDate{time.year, time.month, time.day};
}

std::string FolderOf(const std::string& path) { return fs::path(path).parent_path().string(); }

std::string FileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// Character by character, with "\" and "/" counted as equal.
bool SamePathText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] == '\\' ? '/' : a[i];
        const char y = b[i] == '\\' ? '/' : b[i];
        if (x != y) return false;
    }
    return true;
}

// Handed over once the configuration is known, looked up at the first
// file a logger opens and kept for the process; never destroyed, so loggers
// that log while the process exits still find it.
struct DefaultFolder {
    std::mutex mutex;
    LogsFolderLookup lookup;
    std::optional<std::string> folder;
};

DefaultFolder& DefaultLogsFolder() {
    static DefaultFolder* folder = new DefaultFolder;
    return *folder;
}

}  // namespace

Logger::Logger() = default;

Logger::~Logger() {
    try {
        Log(LogLevel::Log, "Logging finished: " + m_description);
    } catch (...) {
    }
    std::lock_guard<std::mutex> lock(m_outputMutex);
    m_memorySinkStream.reset();
    m_memorySink.reset();
    m_file.reset();
}

void Logger::SetLevel(const std::string& levelName) {
    const int32_t level = ParseLogLevel(levelName);
    if (level != LogLevel::None) SetLevel(level);
}

void Logger::SetLevel(int32_t level) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    m_level = level;
}

int32_t Logger::GetLevel() const {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    return m_level;
}

void Logger::SetLogsLocation(const std::string& folder) {
    if (folder.empty()) return;
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (SamePathText(folder, m_customLogsLocation)) return;
    m_customLogsLocation = folder;
    m_fileUnusable = false;
    m_nextFolderLook.reset();
    if (m_file) m_switchPending = true;
}

void Logger::SetContextText3(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    m_contextText3 = text;
}

void Logger::SetContextText1(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    m_contextText1 = text;
}

void Logger::SetContextText2(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    m_contextText2 = text;
}

void Logger::SetErrorContextText(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    m_errorContextText = text;
}

void Logger::SetListener(const std::shared_ptr<ILoggerListener>& listener) {
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    m_listener = listener;
}

void Logger::SetInclusionFilter(const std::string& filter) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    m_inclusionFilter = filter;
}

void Logger::SetExclusionFilter(const std::string& filter) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    m_exclusionFilter = filter;
}

void Logger::SetFileBaseName(const std::string& first, const std::string& second) {
    SetFileBaseName(first + second);
}

void Logger::SetFileBaseName(const std::string& baseName) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (baseName == m_fileBaseName) return;
    m_fileBaseName = baseName;
    m_fileUnusable = false;
    m_nextFolderLook.reset();
    if (m_file) m_switchPending = true;
}

void Logger::SetDescription(const std::string& description) {
    {
        std::lock_guard<std::mutex> lock(m_outputMutex);
        if (description == m_description) return;
    }
    if (!description.empty()) {
        Log(LogLevel::Log, (m_started ? "Logging reconfigured: " : "Logging started: ") + description);
        m_started = true;
    }
    std::lock_guard<std::mutex> lock(m_outputMutex);
    m_description = description;
}

void Logger::SetCreateFolder(bool create) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    m_createFolder = create;
    m_nextFolderLook.reset();
}

void Logger::Log(int32_t level, const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(m_outputMutex);
        if (!IsFilteredOut(text)) {
            if (ShouldWriteToFile(level)) {
                if (m_sink) m_sink(level, text);
                WriteToFile(level, text);
            }
            if (level >= LogLevel::Debug && level < LogLevel::None) WriteToMemorySink(level, text);
        }
    }
    NotifyListener(level, text);
}

void Logger::NotifyListener(int32_t level, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_listenerMutex);
    const std::shared_ptr<ILoggerListener> listener = m_listener.lock();
    if (!listener) return;
    if (level == LogLevel::Error) {
        const LoggedError error{kLoggedErrorCode, text};
        listener->OnErrorRecord(m_contextText1, m_contextText2, m_contextText3, error.text,
                                error.code, m_errorContextText);
    } else {
        listener->OnRecord(m_contextText1, m_contextText2, m_contextText3);
    }
}

bool Logger::IsFilteredOut(const std::string& text) const {
    if (m_level == LogLevel::Log) return false;
    if (!m_exclusionFilter.empty() && text.find(m_exclusionFilter) != std::string::npos) return true;
    if (!m_inclusionFilter.empty() && text.find(m_inclusionFilter) == std::string::npos) return true;
    return false;
}

bool Logger::ShouldWriteToFile(int32_t level) const {
    return m_level <= level && level < LogLevel::None;
}

void Logger::ClearOptionFlag() { m_optionFlag = false; }

void Logger::SetOptionFlag() { m_optionFlag = true; }

void Logger::SetSizeLimits(const Fraction& singleLimit, const Fraction& totalLimit) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    const int64_t single = singleLimit.Whole();
    const int64_t total = totalLimit.Whole();
    if (single > 0 && total > 0) {
        m_singleLogLimit = singleLimit;
        m_totalLogsLimit = total < single ? singleLimit : totalLimit;
    } else if (single > 0) {
        m_singleLogLimit = singleLimit;
        if (m_totalLogsLimit.Whole() < single) m_totalLogsLimit = singleLimit;
    } else if (total > 0) {
        m_totalLogsLimit = totalLimit;
        if (m_singleLogLimit.Whole() > total) m_singleLogLimit = totalLimit;
    }
}

Fraction Logger::GetSingleLogLimit() const {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    return m_singleLogLimit;
}

Fraction Logger::GetTotalLogsLimit() const {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    return m_totalLogsLimit;
}

void Logger::SetExternalLogRotation(bool external) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (external == m_externalRotation) return;
    m_externalRotation = external;
    if (m_file) m_switchPending = true;
}

void Logger::RequestFileSwitch() {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (m_file) m_switchPending = true;
}

void SetDefaultLogsFolder(LogsFolderLookup lookup) {
    DefaultFolder& shared = DefaultLogsFolder();
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.lookup = std::move(lookup);
}

std::string Logger::GetLogsLocation() {
    if (!m_customLogsLocation.empty()) return m_customLogsLocation;
    DefaultFolder& shared = DefaultLogsFolder();
    LogsFolderLookup lookup;
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        if (shared.folder) return *shared.folder;
        lookup = shared.lookup;
    }
    // A relative folder would put log files wherever the process runs.
    if (!lookup) throw std::runtime_error("no logs folder has been set");
    // A failing look-up (a bad branding name) reaches the caller, which
    // reports the folder unusable, and is tried again at the next file.
    const std::string folder = lookup();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (!shared.folder) shared.folder = folder;
    return *shared.folder;
}

std::string Logger::GetLogFolder(const std::string& baseName, bool create) {
    const std::string folder = JoinPath(GetLogsLocation(), baseName);
    if (create) FileSystemHelper::CreateDirectoriesIfMissing(folder);
    return folder;
}

std::string Logger::BuildLogFilePath(const std::string& baseName, bool create,
                                     const std::optional<LogDate>& date) {
    const std::string folder = GetLogFolder(baseName, create);
    const std::vector<LogFolderEntry> entries = ListLogFolder(folder);
    std::string name = MakeLogFileName(baseName, date, 0);
    if (!entries.empty()) {
        const LogFolderEntry& newest = entries.back();
        const std::string dateText = FormatLogFileDate(date);
        if (!dateText.empty() && newest.path.find(dateText) != std::string::npos) {
            int64_t sequence = ReadLogFileSequence(newest.path);
            if (static_cast<int64_t>(newest.size) > m_singleLogLimit.Whole()) ++sequence;
            name = MakeLogFileName(baseName, date, sequence);
        }
    }
    return JoinPath(folder, name);
}

void Logger::WriteToFile(int32_t level, const std::string& text) {
    if (m_fileBaseName.empty() || m_fileOutputStopped || m_fileUnusable) return;
    // A record while the folder is known to be missing costs no system call.
    if (m_nextFolderLook && (!m_file || m_switchPending) && GetClock().Now() < *m_nextFolderLook) return;
    const platform::LocalDateTime now = Now();
    const LogDate today = DateOf(now);
    const int64_t threadId = platform::CurrentThreadSystemId();
    const bool wasOpen = m_file != nullptr;
    if (!m_switchPending && wasOpen && !m_externalRotation &&
        (today != m_lastWriteDate || m_sizeExceeded)) {
        m_switchPending = true;
    }
    if ((!wasOpen || m_switchPending) && !OpenLogFile(now, threadId, today)) return;
    m_file->Write(FormatLogLine(now, level, threadId, text));
    CheckSingleLimit();
    m_lastWriteDate = today;
}

bool Logger::OpenLogFile(const platform::LocalDateTime& now, int64_t threadId, const LogDate& today) {
    const bool wasOpen = m_file != nullptr;
    const std::optional<LogDate> date = m_externalRotation ? std::nullopt : std::optional<LogDate>(today);
    std::string newPath;
    try {
        newPath = BuildLogFilePath(m_fileBaseName, m_createFolder, date);
    } catch (const std::exception& failure) {
        // A log folder that cannot be used must not stop the command that
        // logs (nor the one that would repair the setting).
        std::string folder;
        try {
            folder = GetLogsLocation();
        } catch (const std::exception&) {
        }
        ReportUnusableLogFolder(folder, failure.what());
        if (!m_createFolder) m_nextFolderLook = GetClock().Now() + kMissingFolderLookPause;
        return false;
    }
    const bool otherFolder =
        !m_lastFilePath.empty() && !SamePathText(FolderOf(m_lastFilePath), FolderOf(newPath));
    auto shown = [otherFolder](const std::string& path) { return otherFolder ? path : FileNameOf(path); };
    int error = 0;
    std::unique_ptr<platform::AppendOnlyFile> file = platform::AppendOnlyFile::Open(newPath, error);
    if (!file) {
        // A logger that may not create its folder (its files are optional)
        // stays silent; the default logger already spoke of a bad location.
        // It looks for the folder again only after a pause.
        if (!m_createFolder) {
            m_nextFolderLook = GetClock().Now() + kMissingFolderLookPause;
            return false;
        }
        const std::string why = error == platform::AppendOnlyFile::kNotARegularFile
                                    ? std::string("it is not a regular file")
                                : error == platform::AppendOnlyFile::kSymbolicLink
                                    ? std::string("it or its folder is a symbolic link")
                                    : platform::ErrnoText(error);
        ReportUnusableLogFolder(FolderOf(newPath), "cannot open \"" + FileNameOf(newPath) + "\": " + why);
        return false;
    }
    if (wasOpen) {
        m_file->Write(FormatLogLine(now, LogLevel::Log, threadId,
                                    "Logging will be continued in \"" + shown(newPath) + "\""));
        m_file->Close();
        m_file.reset();
    }
    m_file = std::move(file);
    m_nextFolderLook.reset();
    if (m_switchPending) {
        m_file->Write(FormatLogLine(now, LogLevel::Log, threadId,
                                    "Logging continued from \"" + shown(m_lastFilePath) + "\": " +
                                        m_description));
        PruneLogFolder();
        m_switchPending = false;
        m_sizeExceeded = false;
    }
    m_lastFilePath = newPath;
    return true;
}

void Logger::ReportUnusableLogFolder(const std::string& folder, const std::string& reason) {
    m_fileUnusable = true;
    // Both program loggers share the folder: one warning per folder.
    // Never destroyed: loggers still log while the process exits.
    static std::mutex* reportedMutex = new std::mutex;
    static std::set<std::string>* reported = new std::set<std::string>;
    std::lock_guard<std::mutex> lock(*reportedMutex);
    if (!reported->insert(folder).second) return;
    if (folder.empty()) {
        // The folder itself could not be worked out (say, a bad branding name).
        std::cerr << "Warning: Logging to a file is off: " << reason << std::endl;
    } else {
        std::cerr << "Warning: Logging to a file is off, the log folder \"" << folder
                  << "\" cannot be used: " << reason << std::endl;
    }
}

void Logger::CheckSingleLimit() {
    if (!m_externalRotation && m_file && m_file->Size() > m_singleLogLimit.Whole()) {
        m_sizeExceeded = true;
        m_switchPending = true;
    }
}

void Logger::PruneLogFolder() {
    const std::string folder = GetLogFolder(m_fileBaseName, m_createFolder);
    // Only the logger's own files count and go: other files in the folder
    // (also when the logs location points somewhere shared) are left alone.
    std::vector<LogFolderEntry> files;
    for (LogFolderEntry& entry : ListLogFolder(folder)) {
        if (IsOwnLogFileName(FileNameOf(entry.path), m_fileBaseName)) files.push_back(std::move(entry));
    }
    int64_t remaining = m_totalLogsLimit.Whole();
    size_t kept = 0;
    while (kept < files.size() && remaining > 0) {
        remaining -= static_cast<int64_t>(files[files.size() - 1 - kept].size);
        ++kept;
    }
    for (size_t i = files.size() - kept; i-- > 0;) {
        try {
            FileSystemHelper::Remove(files[i].path);
        } catch (const FileSystemHelper::FileSystemError&) {
            // A file that cannot go now is tried again at the next pruning.
        }
    }
}

void Logger::WriteToMemorySink(int32_t level, const std::string& text) {
    if (!m_memorySink) return;
    std::ostream& stream = m_memorySinkStream->Stream();
    WriteLogLine(stream, Now(), level, platform::CurrentThreadSystemId(), text);
    stream.flush();
}

void Logger::OpenMemorySink(const Fraction& capacity) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (m_memorySink) return;
    const uint64_t bytes = capacity.Whole() > 0 ? static_cast<uint64_t>(capacity.Whole()) : 0;
    m_memorySink = std::make_unique<MemoryLoggerCyclicBufferSink>(bytes / kMemorySinkBlockCount,
                                                                  kMemorySinkBlockCount);
    m_memorySinkStream = std::make_unique<MemorySinkStream>(*m_memorySink, kMemorySinkStreamBuffer);
}

void Logger::CloseMemorySink() {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (!m_memorySink) return;
    m_memorySinkStream->Stream().flush();
    m_memorySinkStream.reset();
    m_memorySink.reset();
}

void Logger::DumpMemorySink(std::ostream& stream) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (m_memorySink) m_memorySink->Dump(stream);
}

std::unique_ptr<IMemorySinkBlockEnumerator> Logger::EnumerateMemorySinkBlocks() {
    if (m_memorySink) return m_memorySink->EnumerateBlocks();
    return MemoryLoggerCyclicBufferSink(0, 0).EnumerateBlocks();
}

void Logger::StopFileLogging() {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    if (m_file) {
        m_file->Close();
        m_file.reset();
    }
    m_fileOutputStopped = true;
}

void Logger::ResumeFileLogging() {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    m_fileOutputStopped = false;
}

void Logger::SetClock(Clock clock) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    m_clock = std::move(clock);
}

void Logger::SetSink(Sink sink) {
    std::lock_guard<std::mutex> lock(m_outputMutex);
    m_sink = std::move(sink);
}

platform::LocalDateTime Logger::Now() const { return m_clock ? m_clock() : platform::LocalNow(); }

void CreateLogger(LoggerOwner& owner) { owner = std::make_unique<Logger>(); }

const std::string& GetProgramBaseName() {
    static const std::string* name = [] {
        std::string fileName = fs::path(platform::ExecutablePath()).stem().string();
        const size_t point = fileName.find('.');
        if (point != std::string::npos) fileName.erase(point);
        return new std::string(fileName);
    }();
    return *name;
}

namespace {

// The three loggers, created during static initialisation and destroyed at
// exit (each logging "Logging finished: " on the way).
struct ProcessLoggers {
    LoggerOwner owners[3];
    ProcessLoggers() {
        for (LoggerOwner& owner : owners) CreateLogger(owner);
    }
};

ProcessLoggers& Loggers() {
    static ProcessLoggers loggers;
    return loggers;
}

[[maybe_unused]] const bool g_loggersCreated = (Loggers(), true);

}  // namespace

ILogger& DefaultLogger() { return *Loggers().owners[0]; }
ILogger& ProtocolLogger() { return *Loggers().owners[1]; }
ILogger& DatabaseLogger() { return *Loggers().owners[2]; }
