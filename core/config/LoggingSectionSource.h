#pragma once

#include <string>

#include "core/logging/LoggingSettings.h"

// The "Logging" section of a configuration file (an empty path means
// "config.ini" in the program folder), with every value as plain text. A
// missing or unreadable file gives an empty section.
LoggingSection ReadLoggingSectionValues(const std::string& configurationFilePath);
