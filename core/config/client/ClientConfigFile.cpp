#include "core/config/client/ClientConfigFile.h"

#include <memory>

#include "base/Exception.h"
#include "base/MessageStream.h"
#include "core/config/ConfigFile.h"
#include "core/config/client/ClientSettingDescriptors.h"
#include "core/config/client/ConfigParameterTable.h"

namespace {

// The sections a client's settings are read from, in this order; a name
// found in two of them keeps the later one's value.
const char* const kReadSections[] = {
    "General",  "Cache",      "Restore", "Recovery",   "Backup", "Exchange",
    "VirtualDrive", "Versioning", "HttpServer", "Debugging", "HyperV", "MsSql",
    "SharePoint", "WebUI",   "FileChangeTracking", "IndividualRestore"};

}  // namespace

ClientConfigFile::ClientConfigFile(std::string path, bool rewritePlainSecrets, std::string brandingPath)
    : m_path(std::move(path)),
      m_rewritePlainSecrets(rewritePlainSecrets),
      m_brandingPath(std::move(brandingPath)) {}

Settings ClientConfigFile::ReadAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    Settings result;
    for (const char* section : kReadSections) {
        ReadSection(section, result);
    }
    return result;
}

void ClientConfigFile::ReadSection(const std::string& section, Settings& target) {
    Settings values;
    Settings plainSecrets;
    ConfigFile::ReadSection(section, values, m_path, &plainSecrets);
    if (m_rewritePlainSecrets) {
        WriteSectionValues(section, plainSecrets);
    }
    for (const auto& [key, value] : values) {
        target.GetMutableEntry(ParameterNameOf(section, key)).Set(value);
    }
}

void ClientConfigFile::WriteSectionValues(const std::string& section, const Settings& values) {
    for (const auto& [key, value] : values) {
        WriteValue(section, key, value);
    }
}

void ClientConfigFile::WriteAll(const Settings& source) {
    const Settings current = ReadAll();
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::shared_ptr<IForwardIterator<ClientSettingDescriptor>> descriptors =
        MakeClientSettingEnumerator(m_brandingPath);
    ClientSettingDescriptor descriptor;
    while (descriptors->Next(descriptor)) {
        ConfigParameter row;
        if (!ParameterEntryOf(descriptor.Name, row)) {
            continue;
        }
        const Settings::Entry wanted = source.GetEntry(descriptor.Name);
        if (wanted.IsUnspecified()) {
            continue;
        }
        const std::string value = wanted.Get();
        const Settings::Entry stored = current.GetEntry(row.Name);
        if (stored.HasValue() && stored.Get() == value) {
            continue;
        }
        WriteValue(row.Section, row.Key, value);
    }
}

void ClientConfigFile::WriteValue(const std::string& section, const std::string& key,
                                  const std::string& value) {
    if (!ConfigFile::SetValue(section, key, value, m_path)) {
        // The value is not logged: it may be a secret.
        ThrowException101(MessageStream() << "ClientConfigFile::WriteValue: Failed to set [" << section
                                          << "] " << key << " in configuration file " << m_path);
    }
}
