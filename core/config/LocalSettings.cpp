#include "core/config/LocalSettings.h"

#include "base/Exception.h"
#include "core/config/BrandingConfig.h"
#include "core/config/ProgramFolders.h"
#include "core/config/StorageNodeConfig.h"
#include "core/util/FileSystemHelper.h"
#include "core/util/Scrambler.h"

namespace {

std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool EntryIsOne(const Settings& settings, const char* name) {
    return settings.GetEntry(name).GetInt(0) == 1;
}

std::string BrandingValue(int32_t number) {
    const std::string path = BrandingConfig::Load("", BrandingConfig::kLoadOrThrow);
    return BrandingConfig::GetParameter(path, number);
}

}  // namespace

std::string UnscrambleText(const std::string& text) {
    Scrambler scrambler;
    return scrambler.Unscramble(text, nullptr);
}

std::string SignText(const std::string& text, const std::string& recipe) {
    Scrambler scrambler;
    return scrambler.Sign(text, recipe);
}

std::string GetBrandedManagementServiceUrl() { return BrandingValue(8); }
std::string GetRequiredBrandedManagementServiceUrl() {
    constexpr int32_t kManagementAddress = 8;
    const std::string path = BrandingConfig::Load("", BrandingConfig::kLoadOrThrow);
    std::string address;
    if (!BrandingConfig::Lookup(path, kManagementAddress, address) || address.empty()) {
        throw Exception("The branding file (" + path + ") gives no management-service address (branding value " +
                            GetBrandingParameterNames()[kManagementAddress - 1].second + ")",
                        101);
    }
    return address;
}

std::string GetBrandedHttpUser() { return UnscrambleText(BrandingValue(9)); }
std::string GetBrandedHttpPassword() { return UnscrambleText(BrandingValue(10)); }

std::string LocalSettings::GetUser() const { return AsciiLower(m_settings.GetEntry("User").Get()); }

std::string LocalSettings::GetPassword() const { return m_settings.GetEntry("Password").Get(); }

std::string LocalSettings::GetPasswordPolicy() const {
    return m_settings.GetEntry("PasswordPolicy").GetString("");
}

std::string LocalSettings::GetPasswordDigest() const {
    return SignText(GetPassword(), GetPasswordPolicy());
}

std::string LocalSettings::GetAccountFolderName() const {
    const std::string user = GetUser();
    return user + "_" + SignText(GetPasswordDigest(), "");
}

std::string LocalSettings::GetInstallationId() const {
    return m_settings.GetEntry("InstallationId").Get();
}

bool LocalSettings::HasInstallationId() const {
    return !m_settings.GetEntry("InstallationId").GetString("").empty();
}

bool LocalSettings::IsBareMetalRestoreMode() const {
    return EntryIsOne(m_settings, "BareMetalRestoreMode");
}

bool LocalSettings::IsInReserveMode() const { return EntryIsOne(m_settings, "IsInReserveMode"); }

std::string LocalSettings::GetPathToLocalStorage(bool create) const {
    const Settings::Entry entry = m_settings.GetEntry("PathToLocalStorage");
    if (entry.IsUnspecified()) {
        return GetLocalStorageFolder(GetAccountFolderName(), create);
    }
    const std::string value = entry.GetString("");
    if (IsBareMetalRestoreMode()) {
        return JoinGenericPath(value, GetAccountFolderName());
    }
    return value;
}

std::string LocalSettings::GetPathToLocalDatabaseStorage(bool create) const {
    const Settings::Entry entry = m_settings.GetEntry("PathToLocalDatabaseStorage");
    const std::string path =
        entry.HasValue() ? entry.GetString("") : JoinGenericPath(GetPathToLocalStorage(false), "br");
    if (create) {
        FileSystemHelper::CreateDirectoriesIfMissing(path);
    }
    return path;  // "/" is already this system's separator
}

std::string LocalSettings::GetBackupCacheLocation() const {
    std::string location = m_settings.GetEntry("BackupCacheLocation").Get();
    if (!location.empty() && location.back() == ':') {
        location += "/";  // a bare drive means its root
    }
    return location;
}

std::string LocalSettings::GetBackupCacheAccountFolder() const {
    return JoinGenericPath(GetBackupCacheLocation(), GetAccountFolderName());
}
