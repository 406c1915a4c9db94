#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/BrandingConfig.h"
#include "core/config/client/ClientConfigFile.h"
#include "core/config/client/ClientSettingDescriptors.h"
#include "tests/core/util/FileTestSupport.h"
#include "tests/support/TextFile.h"

namespace {

std::string WriteReaderWriterBranding(const testsupport::TempFolder& folder, const std::string& plain) {
    const std::string path = folder / "Backup.Branding.config";
    WriteTestFile(path, BrandingConfig::Scramble(plain, BrandingConfig::GetInitialKey()));
    return path;
}

// The writer writes what the reader reads back, under the qualified names
// of the sections that share keys.
TEST(ClientConfigReaderWriterTest, WriterAndReaderShareOneFile) {
    testsupport::TempFolder folder;
    const std::string branding = WriteReaderWriterBranding(folder, "p001=Product\n");
    Settings wanted;
    wanted.GetMutableEntry("HyperV::LimitSnapshotSizeGB").Set("7");
    wanted.GetMutableEntry("MsSql::LimitSnapshotSizeGB").Set("9");
    wanted.GetMutableEntry("TempDir").Set("/tmp/q");
    ClientConfigWriter writer(folder / "config.ini", false, branding);
    writer.WriteAll(wanted);

    ClientConfigReader reader(folder / "config.ini", false, branding);
    const Settings back = reader.ReadAll();
    EXPECT_EQ(back.GetEntry("HyperV::LimitSnapshotSizeGB").Get(), "7");
    EXPECT_EQ(back.GetEntry("MsSql::LimitSnapshotSizeGB").Get(), "9");
    EXPECT_EQ(back.GetEntry("TempDir").Get(), "/tmp/q");
    EXPECT_TRUE(back.GetEntry("LimitSnapshotSizeGB").IsUnspecified()) << "no unqualified twin";
}

// The file's settings never include the key hash, whatever the branding
// file says about hiding it: it is not a setting of that place.
TEST(ClientConfigReaderWriterTest, FileSettingsNeverIncludeTheKeyHash) {
    for (const char* branding : {"p034=0\n", "p034=1\n", "p001=x\n"}) {
        testsupport::TempFolder folder;
        const std::string path = WriteReaderWriterBranding(folder, branding);
        const auto enumerator = MakeClientSettingEnumerator(path);
        ClientSettingDescriptor descriptor;
        size_t count = 0;
        while (enumerator->Next(descriptor)) {
            ++count;
            EXPECT_NE(descriptor.Name, "EncryptionKeyHash") << branding;
            EXPECT_EQ(descriptor.Place, kPlaceConfigurationFile) << descriptor.Name;
        }
        EXPECT_EQ(count, 113u) << branding;
    }
}

TEST(ClientConfigReaderWriterTest, EmptySectionStoreLeavesAnExistingFileUntouched) {
    testsupport::TempFolder folder;
    const std::string branding = WriteReaderWriterBranding(folder, "p001=Product\n");
    const std::string config = folder / "config.ini";
    const std::string original = "; kept\n[General]\nTempDir=/t\n";
    WriteTestFile(config, original);
    ClientConfigReader reader(config, true, branding);
    reader.WriteSectionValues("General", Settings());
    EXPECT_EQ(testsupport::ReadTextFile(config), original);
}

}  // namespace
