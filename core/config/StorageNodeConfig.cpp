#include "core/config/StorageNodeConfig.h"

#include <regex>
#include <vector>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "base/PathJoin.h"
#include "core/config/ConfigFile.h"
#include "core/config/IniFile.h"
#include "core/config/ProductVersion.h"
#include "core/logging/OsIdentification.h"
#include "core/util/Version.h"

namespace {

const char kGeneral[] = "General";
const char kRootLiveBRPath[] = "RootLiveBRPath";
const char kRootStoragePath[] = "RootStoragePath";

[[noreturn]] void ThrowDefaultFailure(const std::string& key, const std::string& reason) {
    ThrowException101(MessageStream() << "Failed to calculate default value for \"" << key
                                      << "\": " << reason);
}

class RootLiveBRPathProvider : public DefaultValueProvider {
public:
    void Compute(std::string& value) override {
        const std::string path = StorageNodeConfig::GetConfigPath();
        IniFile ini(path);
        if (!ini.Load()) {
            ThrowDefaultFailure(kRootLiveBRPath, "failed to read configuration file \"" + path + "\"" +
                                                     (ini.GetFailure().empty() ? "" : " (" + ini.GetFailure() + ")"));
        }
        const int section = ini.FindSection(kGeneral);
        const int live = ini.FindKey(section, kRootLiveBRPath);
        if (live >= 0) {
            value = ini.GetValueAt(section, live, "");
            return;
        }
        const int root = ini.FindKey(section, kRootStoragePath);
        if (root < 0) {
            ThrowDefaultFailure(kRootLiveBRPath, std::string("\"") + kRootStoragePath +
                                                     "\" not found in \"" + path + "\"");
        }
        value = JoinGenericPath(ini.GetValueAt(section, root, ""), GetLiveBackupRegisterFolderName());
    }
};

class IniValueWithDefault : public DefaultValueProvider {
public:
    IniValueWithDefault(std::string section, std::string key, std::string defaultValue)
        : m_section(std::move(section)), m_key(std::move(key)), m_defaultValue(std::move(defaultValue)) {}

    void Compute(std::string& value) override {
        const std::string path = StorageNodeConfig::GetConfigPath();
        IniFile ini(path);
        if (!ini.Load()) {
            ThrowException101(MessageStream() << "Failed to read configuration file: " << path
                                              << (ini.GetFailure().empty() ? "" : " (" + ini.GetFailure() + ")"));
        }
        value = ini.GetValue(m_section, m_key, m_defaultValue);
    }

private:
    std::string m_section;
    std::string m_key;
    std::string m_defaultValue;
};

std::vector<std::string> ComponentsOf(const std::string& normalized) {
    std::vector<std::string> components;
    if (normalized.empty()) return components;
    size_t start = 0;
    while (true) {
        const size_t slash = normalized.find('/', start);
        components.push_back(normalized.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return components;
}

std::string InProgramFolder(const std::string& name) {
    return JoinGenericPath(ConfigFile::GetProgramFolder(), name);
}

}  // namespace

const std::string& GetDefaultCacheSize() {
    static const std::string text = "130000";
    return text;
}

const std::string& GetLiveBackupRegisterFolderName() {
    static const std::string text = "br_21cc71bd-69fa-4140-82cd-b4c9983fa928";
    return text;
}

std::string JoinGenericPath(const std::string& left, const std::string& right) {
    return JoinPath(left, right, PathJoinEdges::kDriveFolder);
}

// Not cached: tests point the program folder elsewhere.
std::string StorageNodeConfig::GetConfigPath() { return InProgramFolder("config.ini"); }

std::string StorageNodeConfig::GetPrivateConfigPath() {
    return InProgramFolder("storage_node_config.ini");
}

std::string StorageNodeConfig::GetValueOrDefault(const std::string& section, const std::string& key) {
    std::string value;
    MakeDefaultProvider(section, key)->Compute(value);
    return value;
}

std::unique_ptr<DefaultValueProvider> StorageNodeConfig::MakeDefaultProvider(const std::string& section,
                                                                             const std::string& key) {
    if (section == kGeneral && key == kRootLiveBRPath) {
        return std::make_unique<RootLiveBRPathProvider>();
    }
    if (section == "Database" && key == "CacheSize") {
        return std::make_unique<IniValueWithDefault>(section, key, GetDefaultCacheSize());
    }
    ThrowDefaultFailure(key, "Unsupported section:key pair");
}

std::string StorageNodeConfig::GetRootStoragePath() const {
    const Settings::Entry entry = m_settings.GetEntry(kRootStoragePath);
    if (entry.IsUnspecified()) {
        ThrowException101(MessageStream() << "Root storage path is not specified");
    }
    return entry.Get();
}

std::string JoinWithUnderscore(const std::string& a, const std::string& b) { return a + "_" + b; }

std::string NormalizePathSeparators(const std::string& path) {
    static const std::regex separators("[\\\\/]+");
    std::string result = std::regex_replace(path, separators, "/");
    while (!result.empty() && result.back() == '/') {
        result.pop_back();
    }
    return result;
}

std::string RelativePathUnder(const std::string& base, const std::string& path) {
    const std::vector<std::string> baseParts = ComponentsOf(NormalizePathSeparators(base));
    const std::vector<std::string> pathParts = ComponentsOf(NormalizePathSeparators(path));
    size_t common = 0;
    while (common < baseParts.size() && common < pathParts.size() &&
           baseParts[common] == pathParts[common]) {
        ++common;
    }
    if (common < baseParts.size() || common == pathParts.size()) {
        return std::string();
    }
    std::string relative;
    for (size_t i = common; i < pathParts.size(); ++i) {
        if (!relative.empty()) relative += "/";
        relative += pathParts[i];
    }
    return relative;
}

std::string VersionAndPlatformText(const Version& version) {
    Version shown = version;
    if (!shown.IsSet()) {
        shown = GetProductVersionRecord();
    }
    return shown.ToString() + " " + GetOsDescription();
}
