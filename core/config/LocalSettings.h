#pragma once

#include <string>

#include "core/config/Settings.h"

// A backup client's settings as its local storage reads them: typed
// accessors with their defaults over a store the caller owns. Caches
// nothing; every accessor reads the store anew.
class LocalSettings {
public:
    explicit LocalSettings(const Settings& settings) : m_settings(settings) {}

    std::string GetUser() const;  // lower-cased
    std::string GetPassword() const;
    std::string GetPasswordPolicy() const;
    std::string GetPasswordDigest() const;
    // User, "_" and a signature of the password digest.
    std::string GetAccountFolderName() const;
    std::string GetInstallationId() const;
    bool HasInstallationId() const;
    bool IsBareMetalRestoreMode() const;
    bool IsInReserveMode() const;
    // Without "PathToLocalStorage": the data folder's "storage" folder joined
    // with the account folder name, made when create is set.
    std::string GetPathToLocalStorage(bool create) const;
    std::string GetPathToLocalDatabaseStorage(bool create) const;
    std::string GetBackupCacheLocation() const;
    std::string GetBackupCacheAccountFolder() const;

private:
    const Settings& m_settings;
};

std::string UnscrambleText(const std::string& text);
std::string SignText(const std::string& text, const std::string& recipe);
// Branding values of the default branding file (a missing or bad file fails).
std::string GetBrandedManagementServiceUrl();
std::string GetBrandedHttpUser();
std::string GetBrandedHttpPassword();
// For callers that cannot work without the address: an absent or empty
// value throws (101) naming the branding value and the file.
std::string GetRequiredBrandedManagementServiceUrl();
