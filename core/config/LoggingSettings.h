#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/logging/ILogger.h"

// The values of the "Logging" section of a configuration file, by key.
using LoggingSection = std::map<std::string, std::string>;

// a + "." + b when both are non-empty, else whichever is non-empty.
std::string JoinWithDot(const std::string& a, const std::string& b);

// The program base name, ", version " and the product version with its build tag.
std::string MakeLoggingStartText();

// The value of a key for one logger, looked up as program.logger.key,
// program.key, logger.key, then key; absent when none has a value.
std::optional<std::string> FindLoggingSetting(const LoggingSection& section,
                                              const std::string& loggerName, const std::string& key);

// Applies "LoggingLevel", the size limits in MiB, "LogsLocation",
// "ExternalLogRotation" and the two filters to a logger.
void ApplyLoggingSettings(ILogger& logger, const std::string& loggerName,
                          const LoggingSection& section);
