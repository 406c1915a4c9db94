#pragma once

#include <string>

#include "core/config/LoggingSettings.h"

// The "Logging" section of a configuration file (an empty path means
// "config.ini" in the program folder), with every value as plain text. A
// missing or unreadable file gives an empty section.
LoggingSection ReadLoggingSectionValues(const std::string& configurationFilePath);

// Reads the "Logging" section of the configuration file and applies it; a
// failure on the way leaves the logger as it was, without a message.
void ReadLoggingSection(ILogger& logger, const std::string& loggerName,
                        const std::string& configurationFilePath);
