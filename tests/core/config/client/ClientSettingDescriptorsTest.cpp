#include "core/config/client/ClientSettingDescriptors.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/config/BrandingConfig.h"
#include "tests/core/util/FileTestSupport.h"

namespace {

// Branding parameter 32 lives under the file name "p034".
std::string WriteBranding(const testsupport::TempFolder& folder, const std::string& name,
                          const std::string& plain) {
    const std::string path = folder / name;
    WriteTestFile(path, BrandingConfig::Scramble(plain, BrandingConfig::GetInitialKey()));
    return path;
}

std::vector<std::string> NamesOf(IForwardIterator<ClientSettingDescriptor>& enumerator) {
    std::vector<std::string> names;
    ClientSettingDescriptor descriptor;
    while (enumerator.Next(descriptor)) names.push_back(descriptor.Name);
    EXPECT_FALSE(enumerator.Next(descriptor)) << "stays at the end";
    return names;
}

size_t CountOf(const std::vector<std::string>& names, const std::string& name) {
    size_t count = 0;
    for (const std::string& each : names) count += each == name ? 1 : 0;
    return count;
}

TEST(ClientSettingDescriptorsTest, TableShape) {
    std::map<int32_t, int> perPlace;
    for (const ClientSettingDescriptor& row : ClientSettingDescriptors()) ++perPlace[row.Place];
    EXPECT_EQ(ClientSettingDescriptors().size(), 197u);
    EXPECT_EQ(perPlace, (std::map<int32_t, int>{{1, 113}, {2, 74}, {3, 2}, {4, 8}}));
}

TEST(ClientSettingDescriptorsTest, ConfigurationFileSettingsInTableOrder) {
    testsupport::TempFolder folder;
    const std::string branding = WriteBranding(folder, "b.config", "p034=1\n");
    const std::vector<std::string> names = NamesOf(*MakeClientSettingEnumerator(branding));
    ASSERT_EQ(names.size(), 113u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              (std::vector<std::string>{"User", "Password", "PasswordPolicy", "EncryptionKey",
                                        "AlternativeEncryptionKey"}));
    EXPECT_EQ(names[111], "WebUiResourcesFilePrefix");
    EXPECT_EQ(names[112], "VirtualDiskMountMode");
    EXPECT_EQ(CountOf(names, "ProductName"), 1u);
    EXPECT_EQ(CountOf(names, "EncryptionKeyHash"), 0u);
}

TEST(ClientSettingDescriptorsTest, EncryptionKeyHashOnlyHiddenByExactlyOne) {
    testsupport::TempFolder folder;
    struct Case {
        std::string branding;
        size_t hashCount;
    };
    const std::vector<Case> cases = {
        {"p034=1\n", 0}, {"p034=01\n", 1}, {"p034= 1\n", 1}, {"p034=0\n", 1}, {"p001=x\n", 1}};
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = WriteBranding(folder, "b" + std::to_string(index++), c.branding);
        EXPECT_EQ(IsEncryptionKeyHashSuppressed(path), c.hashCount == 0) << c.branding;
        ClientSettingDescriptorEnumerator all(0, path);
        const std::vector<std::string> names = NamesOf(all);
        EXPECT_EQ(names.size(), 196u + c.hashCount) << c.branding;
        EXPECT_EQ(CountOf(names, "EncryptionKeyHash"), c.hashCount) << c.branding;
        EXPECT_EQ(CountOf(names, "ProductName"), 2u);
    }
}

TEST(ClientSettingDescriptorsTest, GroupFilter) {
    testsupport::TempFolder folder;
    const std::string branding = WriteBranding(folder, "b.config", "p001=x\n");
    ClientSettingDescriptorEnumerator webUi(0, branding, "WebUI");
    EXPECT_EQ(NamesOf(webUi), (std::vector<std::string>{"WebUIAuthenticationTokenSecret",
                                                        "AuthenticationTokenSaved",
                                                        "WebUiResourcesFilePrefix"}));
}

TEST(ClientSettingDescriptorsTest, MissingBrandingFileFailsTheEnumerator) {
    testsupport::TempFolder folder;
    EXPECT_THROW(MakeClientSettingEnumerator(folder / "absent.config"), std::exception);
}

}  // namespace
