#include "core/config/ConfigFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/util/Scrambler.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/support/TextFile.h"

namespace fs = std::filesystem;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs AllOf(const Settings& settings) { return Pairs(settings.begin(), settings.end()); }

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override { ConfigFile::SetProgramFolderForTesting(m_folder.Path()); }
    void TearDown() override { ConfigFile::SetProgramFolderForTesting(""); }

    std::string ConfigPath() const { return m_folder / "config.ini"; }

    testsupport::TempFolder m_folder;
};

TEST(ConfigKeysTest, NormalizeBooleanText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0", "0"},   {"1", "1"},  {"yes", "1"}, {"TRUE", "1"}, {"On", "1"},  {"no", "0"},
        {"FALSE", "0"}, {"off", "0"}, {"2", "1"},  {"-1", "1"},   {" 3x", "1"}, {"abc", "0"},
        {"", "0"},    {"0.5", "0"}, {"00", "0"}, {"+0", "0"},   {"y", "0"}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(NormalizeBooleanText(text), expected) << text;
    }
}

TEST(ConfigKeysTest, KeyListsAreExactAndDisjoint) {
    EXPECT_TRUE(IsScrambledConfigKey("Password"));
    EXPECT_TRUE(IsScrambledConfigKey("GatewaySessionCreationTime"));
    EXPECT_FALSE(IsScrambledConfigKey("password"));
    EXPECT_TRUE(IsBooleanConfigKey("HardLinkCheckEnabled"));
    EXPECT_FALSE(IsBooleanConfigKey("useproxy"));
    for (const char* key : {"Server", "User", "EncryptionKey", "ProxyPassword", "GatewayPort"}) {
        EXPECT_FALSE(IsBooleanConfigKey(key)) << key;
    }
}

TEST_F(ConfigFileTest, ReadSectionNormalisesBooleansAndUnscramblesSecrets) {
    const std::string scrambled = ScrambleValue("s3cret");
    WriteTestFile(ConfigPath(),
                  "[General]\r\nUseProxy=yes\r\nProxyPort=8080\r\nOfflineMode=FALSE\r\n"
                  "HardLinkCheckEnabled=2\r\nReadOnlyMode=\r\nPassword=" +
                      scrambled + "\r\nUser=plainuser\r\nComment=" + scrambled +
                      "\r\nSkipped=~#|%@$$%#+\r\nRecoveryMode=~#|%@$$%#+\r\n[Other]\r\nX=1\r\n");
    Settings settings;
    Settings plain;
    ConfigFile::ReadSection("General", settings, "", &plain);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Comment", scrambled}, {"HardLinkCheckEnabled", "1"}, {"OfflineMode", "0"},
        {"Password", "s3cret"}, {"ProxyPort", "8080"},         {"ReadOnlyMode", "0"},
        {"RecoveryMode", "0"},  {"UseProxy", "1"},              {"User", "plainuser"}};
    EXPECT_EQ(AllOf(settings), expected);
    const std::vector<std::pair<std::string, std::string>> plainExpected = {{"User", "plainuser"}};
    EXPECT_EQ(AllOf(plain), plainExpected);
}

TEST_F(ConfigFileTest, ReadingMissingFilesLeavesTheStoreAlone) {
    Settings settings;
    settings.GetMutableEntry("Keep").Set("1");
    ConfigFile::ReadSection("General", settings);
    ConfigFile::ReadSecureSection("EncryptionKeys", settings);
    EXPECT_EQ(std::distance(settings.begin(), settings.end()), 1);
}

TEST_F(ConfigFileTest, SecureSectionReadsOnlyTheSecureFile) {
    WriteTestFile(ConfigPath(), "[EncryptionKeys]\nFromConfig=1\n");
    WriteTestFile(m_folder / "secure_config.ini",
                  "[EncryptionKeys]\nEncryptionKey=" + ScrambleValue("k1") + "\n");
    Settings settings;
    ConfigFile::ReadSecureSection("EncryptionKeys", settings);
    EXPECT_TRUE(settings.GetEntry("FromConfig").IsUnspecified());
    EXPECT_EQ(settings.GetEntry("EncryptionKey").GetString(""), "k1");
}

TEST_F(ConfigFileTest, SetValueCreatesAScrambledPrivateFile) {
    ASSERT_TRUE(ConfigFile::SetValue("General", "Password", "pw"));
    EXPECT_EQ(fs::status(ConfigPath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const std::string first = testsupport::ReadTextFile(ConfigPath());
    EXPECT_EQ(first.find("pw\n"), std::string::npos);
    IniFile ini(ConfigPath());
    ASSERT_TRUE(ini.Load());
    bool wasScrambled = false;
    EXPECT_EQ(ConfigFile::ReadValue(ini, "General", "Password", "", wasScrambled), "pw");
    EXPECT_TRUE(wasScrambled);

    // The same value again keeps the stored scrambled text.
    ASSERT_TRUE(ConfigFile::SetValue("General", "Password", "pw"));
    EXPECT_EQ(testsupport::ReadTextFile(ConfigPath()), first);
}

TEST_F(ConfigFileTest, SetValueRewritesPlainSecretsAndNormalisesBooleans) {
    WriteTestFile(ConfigPath(), "#note\n[General]\nPassword=pw\nUseProxy=1\n");
    ASSERT_TRUE(ConfigFile::SetValue("General", "Password", "pw"));
    ASSERT_TRUE(ConfigFile::SetValue("General", "UseProxy", "true"));
    ASSERT_TRUE(ConfigFile::SetValue("Database", "CacheSize", "12"));
    EXPECT_EQ(testsupport::ReadTextFile(ConfigPath()), ";note\n\n[General]\nPassword=" + ScrambleValue("pw") +
                                                           "\nUseProxy=1\n\n[Database]\nCacheSize=12\n\n");
}

TEST_F(ConfigFileTest, SetValueKeepsAFileItCouldNotRead) {
    const std::string broken = "[General]\nA=1\n\x02" "binary\nB=2\n";
    WriteTestFile(ConfigPath(), broken);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ConfigFile::SetValue("General", "C", "3"));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testsupport::ReadTextFile(ConfigPath()), broken);
}

TEST_F(ConfigFileTest, SetValueFillsAFileWithoutSections) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "[General]\nTempDir=/t\n\n"},
        {"\r\n", "[General]\nTempDir=/t\n\n"},
        {"; kept\r\n", "; kept\n\n[General]\nTempDir=/t\n\n"},
    };
    for (const auto& [content, expected] : cases) {
        WriteTestFile(ConfigPath(), content);
        EXPECT_TRUE(ConfigFile::SetValue("General", "TempDir", "/t")) << content;
        EXPECT_EQ(testsupport::ReadTextFile(ConfigPath()), expected) << content;
    }
}

TEST_F(ConfigFileTest, KeyMaterialIsNeverScrambled) {
    const std::string secure = m_folder / "secure_config.ini";
    WriteTestFile(secure, "[KeyMaterial]\nScramblerMarker=41424344454647\n[EncryptionKeys]\nX=1\n");
    ASSERT_TRUE(ConfigFile::SetValue("KeyMaterial", "Password", "00ff", secure));
    ASSERT_TRUE(ConfigFile::SetValue("EncryptionKeys", "EncryptionKey", "k", secure));
    const std::string text = testsupport::ReadTextFile(secure);
    EXPECT_NE(text.find("[KeyMaterial]\nScramblerMarker=41424344454647\nPassword=00ff\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("EncryptionKey=" + ScrambleValue("k")), std::string::npos);
}

TEST_F(ConfigFileTest, SetValueRefusesLineBreaks) {
    WriteTestFile(ConfigPath(), "[General]\nA=1\n");
    EXPECT_FALSE(ConfigFile::SetValue("General", "A", "2\nUseProxy=1"));
    EXPECT_EQ(testsupport::ReadTextFile(ConfigPath()), "[General]\nA=1\n");
}

}  // namespace
