#pragma once

#include <string>

#include "core/logging/LoggingSettings.h"

// The "Logging" section of a configuration file (an empty path means
// "config.ini" in the program folder), with every value as plain text.
// The configuration-file reader fills this in; until then no file is read
// and every logger keeps its target's values.
LoggingSection ReadLoggingSectionValues(const std::string& configurationFilePath);
