#include "core/config/client/ClientConfigFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "core/config/BrandingConfig.h"
#include "core/config/ConfigFile.h"
#include "core/util/Scrambler.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/support/TextFile.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs AllOf(const Settings& settings) { return Pairs(settings.begin(), settings.end()); }

Settings StoreOf(const Pairs& pairs) {
    Settings settings;
    for (const auto& [name, value] : pairs) settings.GetMutableEntry(name).Set(value);
    return settings;
}

class ClientConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteTestFile(Branding(), BrandingConfig::Scramble("p001=Product\n", BrandingConfig::GetInitialKey()));
    }

    std::string Config() const { return m_folder / "config.ini"; }
    std::string Branding() const { return m_folder / "Backup.Branding.config"; }
    ClientConfigFile File(bool rewrite = false) const { return ClientConfigFile(Config(), rewrite, Branding()); }

    testsupport::TempFolder m_folder;
};

TEST_F(ClientConfigFileTest, ReadAllNamesValuesBySectionAndKey) {
    const std::string scrambled = ScrambleValue("s3cret");
    WriteTestFile(Config(),
                  "[General]\r\nOnlyHere=g\r\nShared=from-general\r\nUseSnapshotLimitsOnBackup=1\r\n"
                  "Password=" + scrambled + "\r\nUser=plainuser\r\nUseProxy=yes\r\n"
                  "[Cache]\r\nShared=from-cache\r\n"
                  "[HyperV]\r\nUseSnapshotLimitsOnBackup=0\r\n"
                  "[MsSql]\r\nUseSnapshotLimitsOnBackup=1\r\n"
                  "[Logging]\r\nLogsLocation=/var/log/x\r\n"
                  "[Database]\r\nCacheSize=5\r\n"
                  "[Unlisted]\r\nX=1\r\n");
    EXPECT_EQ(AllOf(File().ReadAll()), (Pairs{{"HyperV::UseSnapshotLimitsOnBackup", "0"},
                                               {"MsSql::UseSnapshotLimitsOnBackup", "1"},
                                               {"OnlyHere", "g"},
                                               {"Password", "s3cret"},
                                               {"Shared", "from-cache"},
                                               {"UseProxy", "1"},
                                               {"UseSnapshotLimitsOnBackup", "1"},
                                               {"User", "plainuser"}}));
}

TEST_F(ClientConfigFileTest, MissingOrBrokenFilesReadAsEmpty) {
    EXPECT_TRUE(AllOf(File().ReadAll()).empty());
    WriteTestFile(Config(), "\x01[General]\nUser=u\n");
    EXPECT_TRUE(AllOf(File().ReadAll()).empty());
}

TEST_F(ClientConfigFileTest, PlainSecretsAreRewrittenScrambledOnlyWhenAsked) {
    const std::string original = "[General]\nUser=plainuser\nTempDir=/tmp\n\n";
    WriteTestFile(Config(), original);
    EXPECT_EQ(File(false).ReadAll().GetEntry("User").Get(), "plainuser");
    EXPECT_EQ(testsupport::ReadTextFile(Config()), original);

    EXPECT_EQ(File(true).ReadAll().GetEntry("User").Get(), "plainuser");
    IniFile ini(Config());
    ASSERT_TRUE(ini.Load());
    const std::string stored = ini.GetValue("General", "User", "");
    EXPECT_NE(stored, "plainuser");
    EXPECT_EQ(UnscrambleValue(stored, nullptr), "plainuser");
    EXPECT_EQ(ini.GetValue("General", "TempDir", ""), "/tmp");
}

TEST_F(ClientConfigFileTest, WriteAllCreatesAPrivateFileWithScrambledSecrets) {
    File().WriteAll(StoreOf({{"Password", "pa55"},
                             {"User", "someone"},
                             {"HyperV::LimitSnapshotSizeGB", "12"},
                             {"LogsLocation", "/logs"},
                             {"ProductName", "P"},
                             {"SeedingPath", "/seed"},
                             {"CacheSize", "7"},
                             {"NoSuchSetting", "x"}}));
    struct stat status {};
    ASSERT_EQ(::stat(Config().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    IniFile ini(Config());
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.GetSectionCount(), 3);
    EXPECT_EQ(ini.GetKeyCount("General"), 2);
    EXPECT_EQ(ini.GetValue("HyperV", "LimitSnapshotSizeGB", ""), "12");
    EXPECT_EQ(ini.GetValue("Logging", "LogsLocation", ""), "/logs");
    for (const auto& [key, plain] : Pairs{{"User", "someone"}, {"Password", "pa55"}}) {
        const std::string stored = ini.GetValue("General", key, "");
        EXPECT_NE(stored, plain) << key << " is stored scrambled";
        EXPECT_EQ(UnscrambleValue(stored, nullptr), plain) << key;
    }
    const Settings back = File().ReadAll();
    EXPECT_EQ(back.GetEntry("Password").Get(), "pa55");
    EXPECT_EQ(back.GetEntry("User").Get(), "someone");
}

TEST_F(ClientConfigFileTest, WriteAllChangesOnlyWhatDiffers) {
    const std::string original =
        "[General]\nPassword=same\nPartnerName=keep\nSeedingPath=keep\n\n"
        "[HyperV]\nLimitSnapshotSizeGB=5\n\n";
    WriteTestFile(Config(), original);
    // Equal values (the plain password too) and values that may not be written leave the file alone.
    File().WriteAll(StoreOf({{"Password", "same"}, {"PartnerName", "new"}, {"SeedingPath", "new"},
                             {"HyperV::LimitSnapshotSizeGB", "5"}}));
    EXPECT_EQ(testsupport::ReadTextFile(Config()), original);

    File().WriteAll(StoreOf({{"HyperV::LimitSnapshotSizeGB", "9"}}));
    EXPECT_EQ(testsupport::ReadTextFile(Config()),
              "[General]\nPassword=same\nPartnerName=keep\nSeedingPath=keep\n\n"
              "[HyperV]\nLimitSnapshotSizeGB=9\n\n");
}

TEST_F(ClientConfigFileTest, FailedWritesThrowAndKeepTheFile) {
    const std::string original = "[General]\nTempDir=/tmp\n\n";
    WriteTestFile(Config(), original);
    // A line break would add a key of its own.
    EXPECT_THROW(File().WriteAll(StoreOf({{"TempDir", "/x\nUser=injected"}})), Exception);
    EXPECT_EQ(testsupport::ReadTextFile(Config()), original);

    // A file that reads as empty because it could not be parsed is not replaced.
    const std::string broken = "[General]\nTempDir=/tmp\n\x02" "binary\n";
    WriteTestFile(Config(), broken);
    testing::internal::CaptureStdout();
    EXPECT_THROW(File().WriteAll(StoreOf({{"User", "u"}})), Exception);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testsupport::ReadTextFile(Config()), broken);
    WriteTestFile(Config(), original);

    // Without its branding file the writer cannot tell what it may write.
    std::filesystem::remove(Branding());
    ClientConfigFile withoutBranding(Config(), false, m_folder / "absent.config");
    EXPECT_THROW(withoutBranding.WriteAll(StoreOf({{"TempDir", "/y"}})), std::exception);
    EXPECT_EQ(testsupport::ReadTextFile(Config()), original);
}

TEST_F(ClientConfigFileTest, WritingAnEmptySectionStoreLeavesTheFileAlone) {
    File().WriteSectionValues("General", Settings());
    EXPECT_FALSE(std::filesystem::exists(Config()));
}

}  // namespace
