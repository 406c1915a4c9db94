#pragma once

#include <string>

#include "core/config/IniFile.h"

// The INI steps of the configuration commands; each failure is an
// Exception with code 101 naming the file.
void LoadIniFileOrThrow(IniFile& ini, const std::string& path);
void SaveIniFileOrThrow(IniFile& ini, const std::string& path);
// The key in "storage_node_config.ini" of a pair of "config.ini".
std::string GetPrivateConfigKey(const std::string& section, const std::string& key);
// Loads config.ini (it must exist), sets the value as given and saves it.
void SetConfigIniValue(const std::string& section, const std::string& key, const std::string& value);
// The same in storage_node_config.ini under the private key.
void SetPrivateConfigValue(const std::string& section, const std::string& key, const std::string& value);
