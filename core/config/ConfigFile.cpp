#include "core/config/ConfigFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "core/config/KeyMaterial.h"
#include "core/logging/LogRecord.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/Scrambler.h"
#include "platform/ProgramFolder.h"

namespace {

const char kLogPrefix[] = "[ConfigFile] ";

constexpr std::array<std::string_view, 10> kScrambledKeys = {
    "Server",        "User",          "Password",    "EncryptionKey",      "AlternativeEncryptionKey",
    "ProxyPassword", "GatewayServer", "GatewayPort", "GatewaySessionUuid", "GatewaySessionCreationTime"};

constexpr std::array<std::string_view, 26> kBooleanKeys = {
    "OfflineMode",
    "ReadOnlyMode",
    "VirtualDisasterRecoveryMode",
    "BareMetalRestoreMode",
    "VssDisabled",
    "UseProxy",
    "UseProxyAuthorization",
    "AllowExchangeRestart",
    "InteractiveConfigurationRequired",
    "RecoveryMode",
    "AllowVssAutoRecover",
    "VssNoRecoveryRestore",
    "RestoreCacheEnabled",
    "RestoreCacheKeepAlways",
    "BackupCacheEnabled",
    "ExpandSystemState",
    "ProcessReplicationStores",
    "BackupCacheSynchronizationRequested",
    "ShowLatestAvailableFiles",
    "ShowAllSessions",
    "ExtendedVirtualDriveLogging",
    "VirtualDriveRestoreCacheEnabled",
    "VirtualDriveRestoreCacheKeepAlways",
    "VirtualDriveReadAheadCacheEnabled",
    "HttpServerEnabled",
    "HardLinkCheckEnabled"};

std::mutex g_folderMutex;
std::string g_folderForTesting;

bool EqualsIgnoringCase(const std::string& text, std::string_view word) {
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string ChoosePath(const std::string& path) {
    return path.empty() ? ConfigFile::GetPath(ConfigFile::kConfigFileName) : path;
}

}  // namespace

bool IsScrambledConfigKey(const std::string& key) {
    return std::find(kScrambledKeys.begin(), kScrambledKeys.end(), key) != kScrambledKeys.end();
}

bool IsBooleanConfigKey(const std::string& key) {
    return std::find(kBooleanKeys.begin(), kBooleanKeys.end(), key) != kBooleanKeys.end();
}

std::string NormalizeBooleanText(const std::string& text) {
    if (text == "0" || text == "1") {
        return text;
    }
    for (const char* word : {"false", "off", "no"}) {
        if (EqualsIgnoringCase(text, word)) {
            return "0";
        }
    }
    for (const char* word : {"true", "on", "yes"}) {
        if (EqualsIgnoringCase(text, word)) {
            return "1";
        }
    }
    // Sign and digits after white space; only zero or non-zero matters.
    size_t position = 0;
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position]))) {
        ++position;
    }
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        ++position;
    }
    for (; position < text.size() && std::isdigit(static_cast<unsigned char>(text[position]));
         ++position) {
        if (text[position] != '0') {
            return "1";
        }
    }
    return "0";
}

std::string ScrambleValue(const std::string& text) {
    Scrambler scrambler;
    return scrambler.Scramble(text);
}

namespace ConfigFile {

void SetProgramFolderForTesting(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_folderForTesting = folder;
}

std::string GetProgramFolder() {
    {
        std::lock_guard<std::mutex> lock(g_folderMutex);
        if (!g_folderForTesting.empty()) {
            return g_folderForTesting;
        }
    }
    return platform::ProgramFolder();
}

std::string GetPath(const std::string& fileName) {
    const std::string folder = GetProgramFolder();
    FileSystemHelper::CreateDirectoriesIfMissing(folder);
    if (!folder.empty() && folder.back() == '/') {
        return folder + fileName;
    }
    return folder + "/" + fileName;
}

std::string ReadValue(const IniFile& ini, const std::string& section, const std::string& key,
                      const std::string& defaultValue, bool& wasScrambled) {
    std::string text = ini.GetValue(section, key, defaultValue);
    if (IsScrambledConfigKey(key) && section != kKeyMaterialSection) {
        Scrambler scrambler;
        text = scrambler.Unscramble(text, &wasScrambled);
    }
    if (IsBooleanConfigKey(key)) {
        text = NormalizeBooleanText(text);
    }
    return text;
}

void ReadSection(const std::string& section, Settings& target, const std::string& path,
                 Settings* plainTarget) {
    IniFile ini(ChoosePath(path));
    if (!ini.Load()) {
        return;
    }
    const int count = ini.GetKeyCount(section);
    for (int i = 0; i < count; ++i) {
        const std::string key = ini.GetKeyNameAt(section, i);
        bool wasScrambled = true;
        const std::string value = ReadValue(ini, section, key, kAbsentMarker, wasScrambled);
        if (value == kAbsentMarker) {
            continue;
        }
        target.GetMutableEntry(key).Set(value);
        if (!wasScrambled && plainTarget != nullptr) {
            plainTarget->GetMutableEntry(key).Set(value);
        }
    }
}

void ReadSecureSection(const std::string& section, Settings& target) {
    ReadSection(section, target, GetPath(kSecureConfigFileName));
}

bool SetValue(const std::string& section, const std::string& key, const std::string& value,
              const std::string& path) {
    const std::string filePath = ChoosePath(path);
    LogRecordStart(LogLevel::Debug) << kLogPrefix << "Config file path: '" << filePath << "'. Set "
                                    << key;
    for (const std::string* name : {&section, &key}) {
        const std::string problem = IniFile::CheckName(*name);
        if (!problem.empty()) {
            LogRecordStart(LogLevel::Warning) << kLogPrefix << "Refused the name \"" << *name << "\": it "
                                              << problem << ".";
            return false;
        }
    }
    IniFile ini(filePath);
    ini.SetNewFileMode(0600);
    if (!ini.LockForUpdate()) {
        LogRecordStart(LogLevel::Warning) << kLogPrefix << "Failed to write config file: " << ini.GetFailure();
        return false;
    }
    if (!ini.Load()) {
        LogRecordStart(LogLevel::Warning) << kLogPrefix << "Failed to read config file.";
        // Saving what little was read would lose the rest of the file; a
        // file without any section loses nothing (its comments are kept).
        if (FileSystemHelper::Exists(filePath) && !ini.LoadFoundNoSection()) {
            return false;
        }
    }
    // Key material is read as plain text and feeds the scrambler itself.
    const bool scrambled = IsScrambledConfigKey(key) && section != kKeyMaterialSection;
    std::string stored = scrambled ? ScrambleValue(value) : value;
    if (IsBooleanConfigKey(key)) {
        stored = NormalizeBooleanText(stored);
    }
    bool wasScrambled = false;
    const std::string current = ReadValue(ini, section, key, "", wasScrambled);
    if (!(current == value && wasScrambled)) {
        ini.SetValue(section, key, stored, true);
    }
    if (!ini.Save()) {
        LogRecordStart(LogLevel::Warning) << kLogPrefix << "Failed to write config file.";
        return false;
    }
    return true;
}

}  // namespace ConfigFile
