#include "commands/storagenode/ConfigIniFiles.h"

#include "app/base/Exception.h"
#include "app/base/MessageStream.h"
#include "core/config/StorageNodeConfig.h"

void LoadIniFileOrThrow(IniFile& ini, const std::string& path) {
    if (!ini.Load()) {
        ThrowException101(MessageStream() << "Failed to read configuration file: " << path);
    }
}

void SaveIniFileOrThrow(IniFile& ini, const std::string& path) {
    if (!ini.Save()) {
        ThrowException101(MessageStream() << "Failed to write configuration file: " << path);
    }
}

std::string GetPrivateConfigKey(const std::string& section, const std::string& key) {
    if (section == "General" && key == "RootLiveBRPath") {
        return "%40%40LIVEBR_DIR%40%40";
    }
    ThrowException101(MessageStream() << "Unsupported section:key pair.");
}

void SetConfigIniValue(const std::string& section, const std::string& key, const std::string& value) {
    const std::string path = StorageNodeConfig::GetConfigPath();
    IniFile ini(path);
    LoadIniFileOrThrow(ini, path);
    ini.SetValue(section, key, value, true);
    SaveIniFileOrThrow(ini, path);
}

void SetPrivateConfigValue(const std::string& section, const std::string& key, const std::string& value) {
    const std::string path = StorageNodeConfig::GetPrivateConfigPath();
    IniFile ini(path);
    LoadIniFileOrThrow(ini, path);
    const std::string privateKey = GetPrivateConfigKey(section, key);
    ini.SetValue("General", privateKey, value, true);
    SaveIniFileOrThrow(ini, path);
}
