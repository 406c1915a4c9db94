#include "core/config/StorageNodeConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/config/ConfigFile.h"
#include "core/config/ProductVersion.h"
#include "core/logging/OsIdentification.h"
#include "core/util/Version.h"
#include "tests/core/util/FileTestSupport.h"

namespace {

class StorageNodeConfigTest : public ::testing::Test {
protected:
    void SetUp() override { ConfigFile::SetProgramFolderForTesting(m_folder.Path()); }
    void TearDown() override { ConfigFile::SetProgramFolderForTesting(""); }

    std::string ErrorOf(const std::string& section, const std::string& key) {
        try {
            StorageNodeConfig::GetValueOrDefault(section, key);
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), 101);
            return failure.what();
        }
        return "no error";
    }

    testsupport::TempFolder m_folder;
};

TEST_F(StorageNodeConfigTest, PathsLieInTheProgramFolder) {
    EXPECT_EQ(StorageNodeConfig::GetConfigPath(), m_folder / "config.ini");
    EXPECT_EQ(StorageNodeConfig::GetPrivateConfigPath(), m_folder / "storage_node_config.ini");
}

TEST_F(StorageNodeConfigTest, RootLiveBRPathAndItsDefault) {
    const std::string br = "br_21cc71bd-69fa-4140-82cd-b4c9983fa928";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[General]\nRootLiveBRPath=E:\\live\nRootStoragePath=x\n", "E:\\live"},
        {"[General]\nRootStoragePath=D:\\storage\n", "D:\\storage/" + br},
        {"[General]\nRootStoragePath=D:\\storage\\\n", "D:\\storage\\/" + br},
        {"[General]\nRootStoragePath=/srv/\n", "/srv/" + br},
        {"[General]\nRootStoragePath=D:\n", "D:" + br},
        {"[General]\nRootStoragePath=\n", br},
    };
    for (const auto& [content, expected] : cases) {
        WriteTestFile(m_folder / "config.ini", content);
        EXPECT_EQ(StorageNodeConfig::GetValueOrDefault("General", "RootLiveBRPath"), expected) << content;
    }
    WriteTestFile(m_folder / "config.ini", "[Other]\nRootStoragePath=x\n");
    EXPECT_EQ(ErrorOf("General", "RootLiveBRPath"),
              "Failed to calculate default value for \"RootLiveBRPath\": \"RootStoragePath\" not found in \"" +
                  (m_folder / "config.ini") + "\"");
}

TEST_F(StorageNodeConfigTest, CacheSizeDefault) {
    WriteTestFile(m_folder / "config.ini", "[General]\nA=1\n");
    EXPECT_EQ(StorageNodeConfig::GetValueOrDefault("Database", "CacheSize"), "130000");
    WriteTestFile(m_folder / "config.ini", "[Database]\nCacheSize=\n");
    EXPECT_EQ(StorageNodeConfig::GetValueOrDefault("Database", "CacheSize"), "");
    WriteTestFile(m_folder / "config.ini", "[Database]\nCacheSize=42\n");
    EXPECT_EQ(StorageNodeConfig::GetValueOrDefault("Database", "CacheSize"), "42");
}

TEST_F(StorageNodeConfigTest, Failures) {
    EXPECT_EQ(ErrorOf("Database", "CacheSize"),
              "Failed to read configuration file: " + (m_folder / "config.ini"));
    EXPECT_EQ(ErrorOf("General", "RootLiveBRPath"),
              "Failed to calculate default value for \"RootLiveBRPath\": failed to read configuration file \"" +
                  (m_folder / "config.ini") + "\"");
    WriteTestFile(m_folder / "config.ini", "[General]\nServer=x\n");
    EXPECT_EQ(ErrorOf("general", "RootLiveBRPath"),
              "Failed to calculate default value for \"RootLiveBRPath\": Unsupported section:key pair");
    EXPECT_EQ(ErrorOf("General", "Server"),
              "Failed to calculate default value for \"Server\": Unsupported section:key pair");
}

TEST_F(StorageNodeConfigTest, RootStoragePathFromSettings) {
    Settings settings;
    StorageNodeConfig config(settings);
    try {
        config.GetRootStoragePath();
        FAIL();
    } catch (const Exception& failure) {
        EXPECT_STREQ(failure.what(), "Root storage path is not specified");
    }
    settings.GetMutableEntry("RootStoragePath").Set("");
    EXPECT_EQ(config.GetRootStoragePath(), "");
}

}  // namespace

namespace {

TEST(StorageNodeTextsTest, PathSeparatorsAndRelativePaths) {
    const std::vector<std::pair<std::string, std::string>> normalized = {
        {"E:\\nodes\\", "E:/nodes"}, {"a//b\\\\/c", "a/b/c"}, {"/srv/x/", "/srv/x"}, {"\\\\", ""}, {"", ""}};
    for (const auto& [text, expected] : normalized) {
        EXPECT_EQ(NormalizePathSeparators(text), expected) << text;
    }
    struct Case {
        std::string base, path, relative;
    };
    const std::vector<Case> cases = {
        {"E:\\nodes\\", "E:/nodes//a\\b/", "a/b"},
        {"E:\\nodes", "E:\\nodes", ""},
        {"E:\\Nodes", "E:\\nodes\\a", ""},
        {"/srv/storage", "/srv/storage/acct/dumps", "acct/dumps"},
        {"/srv/stor", "/srv/storage/acct", ""},
        {"/srv/storage/acct", "/srv/storage", ""},
        {"", "a/b", "a/b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RelativePathUnder(c.base, c.path), c.relative) << c.base << " | " << c.path;
    }
    EXPECT_EQ(JoinWithUnderscore("", "x"), "_x");
    EXPECT_EQ(JoinWithUnderscore("a", "b"), "a_b");
}

TEST(StorageNodeTextsTest, VersionAndPlatform) {
    EXPECT_EQ(VersionAndPlatformText(Version("", 19, 3, 0, 7)), "19.3.0.7 " + GetOsDescription());
    EXPECT_EQ(VersionAndPlatformText(Version("", 0, 0, 0, 1)), "0.0.0.1 " + GetOsDescription());
    EXPECT_EQ(VersionAndPlatformText(Version()),
              GetProductVersionRecord().ToString() + " " + GetOsDescription());
}

}  // namespace
