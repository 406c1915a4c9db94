#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "core/config/Settings.h"

// Record-selection options that some migrators read from "config.ini" when
// they are built. A missing key or an empty value selects nothing; a
// malformed value stops the migrator before it touches a record.

inline constexpr const char kRecordIdListFormat[] = "%RecordId_1%,%RecordId_N%";
inline constexpr const char kRecordLocationListFormat[] = "%RecordId_1%:%LocationId_1%,%RecordId_N%:%LocationId_N%";

// Reads a config section into a fresh store; a file that cannot be loaded
// leaves it empty.
Settings ReadMigrationOptionSection(const std::string& section);

// "5,,7" gives {5, 7}; a leading or trailing "," leaves an empty element,
// which is malformed.
void ReadRecordIdListOption(const Settings& settings, const std::string& key, const std::string& format,
                            std::set<int32_t>& target);
// "10:3,11:4"; a record given twice keeps its last location.
void ReadRecordLocationListOption(const Settings& settings, const std::string& key, const std::string& format,
                                  std::map<int32_t, int32_t>& target);

[[noreturn]] void ThrowInvalidConfigOptionValue(const std::string& key, const std::string& format);
