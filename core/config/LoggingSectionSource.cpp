#include "core/config/LoggingSectionSource.h"

#include "core/config/ConfigFile.h"
#include "core/config/LogTarget.h"
#include "core/config/ProgramFolders.h"
#include "core/config/Settings.h"
#include "core/logging/LogLevel.h"
#include "core/logging/Logger.h"

LoggingSection ReadLoggingSectionValues(const std::string& configurationFilePath) {
    Settings settings;
    ConfigFile::ReadSection("Logging", settings, configurationFilePath);
    return LoggingSection(settings.begin(), settings.end());
}

void ReadLoggingSection(ILogger& logger, const std::string& loggerName,
                        const std::string& configurationFilePath) {
    try {
        ApplyLoggingSettings(logger, loggerName, ReadLoggingSectionValues(configurationFilePath));
    } catch (const std::exception&) {
        // The logger keeps what the target gave it.
    }
}

void Logger::Configure(ILogger& logger, const std::string& loggerName, const LogTarget& target,
                       const std::string& configurationFilePath) {
    // The loggers know no configuration of their own: how to find the folder
    // they write to when no "LogsLocation" is set is handed to them here.
    SetDefaultLogsFolder(&GetLogsFolder);
    logger.SetCreateFolder(target.createFolder);
    logger.SetFileBaseName(JoinWithDot(target.programBaseName, loggerName));
    logger.SetLevel(target.level);
    logger.SetSizeLimits(target.singleLogLimit, target.totalLogsLimit);
    if (target.memorySink) logger.OpenMemorySink(Fraction(2 * kMebibyte, 1));
    if (!target.fileLogging) logger.StopFileLogging();
    ReadLoggingSection(logger, loggerName, configurationFilePath);
    logger.SetDescription(target.description);
}
