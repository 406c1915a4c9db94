#include "core/config/LocalSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "base/Exception.h"
#include "core/util/Scrambler.h"
#include "tests/core/util/FileTestSupport.h"

namespace {

class LocalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Set("User", "Alice.Smith\xC3\x84");
        Set("Password", "pw");
    }
    void Set(const std::string& name, const std::string& value) { m_settings.GetMutableEntry(name).Set(value); }
    std::string Sign(const std::string& text, const std::string& recipe) {
        Scrambler scrambler;
        return scrambler.Sign(text, recipe);
    }

    Settings m_settings;
    LocalSettings m_local{m_settings};
};

TEST_F(LocalSettingsTest, AccountFolderName) {
    EXPECT_EQ(m_local.GetUser(), "alice.smith\xC3\x84");
    EXPECT_EQ(m_local.GetAccountFolderName(), "alice.smith\xC3\x84_" + Sign(Sign("pw", ""), ""));
    Set("PasswordPolicy", "AAAA");
    EXPECT_EQ(m_local.GetPasswordDigest(), Sign("pw", "AAAA"));

    Settings empty;
    try {
        LocalSettings(empty).GetAccountFolderName();
        FAIL();
    } catch (const Exception& failure) {
        EXPECT_STREQ(failure.what(), "Unspecified setting \"User\" used.");
    }
}

TEST_F(LocalSettingsTest, StorageFolders) {
    const std::string account = m_local.GetAccountFolderName();
    Set("PathToLocalStorage", "/data");
    EXPECT_EQ(m_local.GetPathToLocalStorage(false), "/data");
    EXPECT_EQ(m_local.GetPathToLocalDatabaseStorage(false), "/data/br");
    Set("BareMetalRestoreMode", "2");
    EXPECT_EQ(m_local.GetPathToLocalStorage(false), "/data");
    Set("BareMetalRestoreMode", "1");
    EXPECT_EQ(m_local.GetPathToLocalStorage(false), "/data/" + account);

    testsupport::TempFolder folder;
    Set("PathToLocalDatabaseStorage", folder / "db/deep");
    EXPECT_EQ(m_local.GetPathToLocalDatabaseStorage(true), folder / "db/deep");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "db/deep"));
}

// Without "PathToLocalStorage" the account's folder lies in the data
// folder's "storage" folder, with nothing to set up first.
TEST_F(LocalSettingsTest, DefaultLocalStorageIsInTheDataFolder) {
    testsupport::TempFolder data;
    const char* previous = std::getenv("PROGRAMDATA");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("PROGRAMDATA", data.Path().c_str(), 1);

    const std::string expected = data / ("UnknownCompany/UnknownProduct/storage/" + m_local.GetAccountFolderName());
    EXPECT_EQ(m_local.GetPathToLocalStorage(false), expected);
    EXPECT_FALSE(std::filesystem::exists(expected));
    EXPECT_EQ(m_local.GetPathToLocalDatabaseStorage(true), expected + "/br");
    EXPECT_EQ(m_local.GetPathToLocalStorage(true), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected + "/br"));

    Settings noUser;
    noUser.GetMutableEntry("Password").Set("p");
    EXPECT_THROW(LocalSettings(noUser).GetPathToLocalStorage(false), Exception);

    if (saved) setenv("PROGRAMDATA", saved->c_str(), 1);
    else unsetenv("PROGRAMDATA");
}

TEST_F(LocalSettingsTest, FlagsCacheAndInstallation) {
    EXPECT_FALSE(m_local.IsInReserveMode());
    Set("IsInReserveMode", "1");
    EXPECT_TRUE(m_local.IsInReserveMode());
    Set("InstallationId", "");
    EXPECT_FALSE(m_local.HasInstallationId());
    EXPECT_EQ(m_local.GetInstallationId(), "");
    Set("BackupCacheLocation", "/cache");
    EXPECT_EQ(m_local.GetBackupCacheAccountFolder(), "/cache/" + m_local.GetAccountFolderName());
}

}  // namespace
