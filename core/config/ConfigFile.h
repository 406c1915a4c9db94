#pragma once

#include <string>

#include "core/config/IniFile.h"
#include "core/config/Settings.h"

// The program folder's "config.ini" and "secure_config.ini". Secret values
// are stored scrambled and handed out plain (a plain value on disk is
// accepted); boolean values are normalised to "0" or "1". Stateless: each
// call reads the file again. Files are created with mode 0600 since they
// may hold secrets.
namespace ConfigFile {

inline constexpr const char kConfigFileName[] = "config.ini";
inline constexpr const char kSecureConfigFileName[] = "secure_config.ini";
// Passed as the default when a key is read: this value means "no value".
inline constexpr const char kAbsentMarker[] = "~#|%@$$%#+";

// The folder of the configuration files: the program folder, or the one
// set for tests.
std::string GetProgramFolder();
// The program folder joined with the file name; creates a missing folder.
std::string GetPath(const std::string& fileName);
// Overrides the folder GetPath uses (tests); the empty text restores it.
void SetProgramFolderForTesting(const std::string& folder);

// Copies every key of the section into target (an empty path means
// "config.ini"). Secrets that were stored plain also go to plainTarget
// when given. A missing or unreadable file leaves target unchanged.
void ReadSection(const std::string& section, Settings& target, const std::string& path = "",
                 Settings* plainTarget = nullptr);
void ReadSecureSection(const std::string& section, Settings& target);

// Sets one value and saves the whole file atomically. Returns false (and
// logs a warning) when the file exists but could not be read, or could not
// be written; the file is then left as it was.
bool SetValue(const std::string& section, const std::string& key, const std::string& value,
              const std::string& path = "");

std::string ReadValue(const IniFile& ini, const std::string& section, const std::string& key,
                      const std::string& defaultValue, bool& wasScrambled);

}  // namespace ConfigFile

bool IsScrambledConfigKey(const std::string& key);
bool IsBooleanConfigKey(const std::string& key);
std::string NormalizeBooleanText(const std::string& text);
std::string ScrambleValue(const std::string& text);
