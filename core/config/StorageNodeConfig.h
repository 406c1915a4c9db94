#pragma once

#include <memory>
#include <string>

#include "core/config/Settings.h"

// The storage node's "config.ini" and private "storage_node_config.ini" in
// the program folder, and the computed defaults of the two parameters that
// have one.
class DefaultValueProvider {
public:
    virtual void Compute(std::string& value) = 0;
    virtual ~DefaultValueProvider() = default;
};

class StorageNodeConfig {
public:
    explicit StorageNodeConfig(const Settings& settings) : m_settings(settings) {}
    virtual ~StorageNodeConfig() = default;

    static std::string GetConfigPath();
    static std::string GetPrivateConfigPath();
    // The stored value of ("General", "RootLiveBRPath") or ("Database",
    // "CacheSize"), or its default; any other pair throws code 101.
    static std::string GetValueOrDefault(const std::string& section, const std::string& key);
    static std::unique_ptr<DefaultValueProvider> MakeDefaultProvider(const std::string& section,
                                                                     const std::string& key);
    // "RootStoragePath" of the store; code 101 when absent.
    std::string GetRootStoragePath() const;

private:
    const Settings& m_settings;
};

const std::string& GetDefaultCacheSize();
const std::string& GetLiveBackupRegisterFolderName();
// Joins with "/" unless the left part is empty or ends with "/" or ":".
std::string JoinGenericPath(const std::string& left, const std::string& right);

class Version;

// a, "_", b.
std::string JoinWithUnderscore(const std::string& a, const std::string& b);
// Runs of "/" and "\" become one "/"; trailing "/" are dropped.
std::string NormalizePathSeparators(const std::string& path);
// The components of path after those of base, joined with "/"; empty when
// base is not a leading part of path or equals it. Case matters.
std::string RelativePathUnder(const std::string& base, const std::string& path);
// The version's four numbers (the program's own when all are 0), a blank
// and the operating system's description.
std::string VersionAndPlatformText(const Version& version);
