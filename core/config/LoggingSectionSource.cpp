#include "core/config/LoggingSectionSource.h"

#include "core/config/ConfigFile.h"
#include "core/config/Settings.h"

LoggingSection ReadLoggingSectionValues(const std::string& configurationFilePath) {
    Settings settings;
    ConfigFile::ReadSection("Logging", settings, configurationFilePath);
    return LoggingSection(settings.begin(), settings.end());
}
