#include "commands/storagenode/ConfigIniFiles.h"

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "core/config/StorageNodeConfig.h"

namespace {

// The reason IniFile gave, behind the text callers and tests know.
std::string ConfigIniFilesReason(const IniFile& ini) {
    return ini.GetFailure().empty() ? std::string() : " (" + ini.GetFailure() + ")";
}

// Refused before the file is touched: a name the reader cannot give back
// would lock every later command out or overwrite another key.
void CheckConfigIniNames(const std::string& section, const std::string& key) {
    const std::string sectionProblem = IniFile::CheckName(section);
    if (!sectionProblem.empty()) {
        ThrowException101(MessageStream() << "Invalid section name \"" << section << "\": it "
                                          << sectionProblem << ".");
    }
    const std::string keyProblem = IniFile::CheckName(key);
    if (!keyProblem.empty()) {
        ThrowException101(MessageStream() << "Invalid key name \"" << key << "\": it " << keyProblem
                                          << ".");
    }
}

// One update of one file: locked from load to save, so that parallel
// updates of other keys are not lost.
void UpdateConfigIniFile(const std::string& path, const std::string& section, const std::string& key,
                         const std::string& value) {
    IniFile ini(path);
    if (!ini.LockForUpdate()) {
        ThrowException101(MessageStream() << "Failed to write configuration file: " << path
                                          << ConfigIniFilesReason(ini));
    }
    LoadIniFileOrThrow(ini, path);
    ini.SetValue(section, key, value, true);
    SaveIniFileOrThrow(ini, path);
}

}  // namespace

void LoadIniFileOrThrow(IniFile& ini, const std::string& path) {
    if (!ini.Load()) {
        ThrowException101(MessageStream() << "Failed to read configuration file: " << path
                                          << ConfigIniFilesReason(ini));
    }
}

void SaveIniFileOrThrow(IniFile& ini, const std::string& path) {
    if (!ini.Save()) {
        ThrowException101(MessageStream() << "Failed to write configuration file: " << path
                                          << ConfigIniFilesReason(ini));
    }
}

std::string GetPrivateConfigKey(const std::string& section, const std::string& key) {
    if (section == "General" && key == "RootLiveBRPath") {
        return "%40%40LIVEBR_DIR%40%40";
    }
    ThrowException101(MessageStream() << "Unsupported section:key pair.");
}

void SetConfigIniValue(const std::string& section, const std::string& key, const std::string& value) {
    CheckConfigIniNames(section, key);
    UpdateConfigIniFile(StorageNodeConfig::GetConfigPath(), section, key, value);
}

void SetPrivateConfigValue(const std::string& section, const std::string& key, const std::string& value) {
    const std::string privateKey = GetPrivateConfigKey(section, key);
    UpdateConfigIniFile(StorageNodeConfig::GetPrivateConfigPath(), "General", privateKey, value);
}
