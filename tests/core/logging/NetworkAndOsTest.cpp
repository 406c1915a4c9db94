#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/Exception.h"
#include "core/logging/NetworkShares.h"
#include "core/logging/OsIdentification.h"

TEST(NetworkSharesTest, AddressTests) {
    EXPECT_TRUE(IsIpAddress("::1"));
    EXPECT_TRUE(IsIpAddress("10.1.2.3"));
    EXPECT_FALSE(IsIpAddress("example.com"));
    const struct {
        const char* text;
        bool isPrivate;
    } cases[] = {{"172.31.255.255", true}, {"172.32.0.1", false}, {"192.168.1.1", true},
                 {"10.0.0.1", true},       {"11.0.0.1", false},   {"::1", false},
                 {"example.com", false}};
    for (const auto& c : cases) EXPECT_EQ(IsPrivateIPv4Address(c.text), c.isPrivate) << c.text;
    for (int code : {21, 53, 59, 64, 67, 1326}) EXPECT_TRUE(IsNetworkUnreachableError(code));
    for (int code : {2, 5, 0}) EXPECT_FALSE(IsNetworkUnreachableError(code));
}

TEST(NetworkSharesTest, ShareRoots) {
    EXPECT_EQ(GetNetworkShareRoot("/mnt/share/a/b"), "/mnt/share");
    EXPECT_EQ(GetNetworkShareRoot("/mnt/share"), "/mnt/share");
    try {
        GetNetworkShareRoot("/mnt");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Code(), 105);
        EXPECT_STREQ(e.what(), "\"/mnt\" is not a valid network share path.");
    }
}

TEST(NetworkSharesTest, ConnectChecksTheMountedFolderAndRefusesCredentials) {
    const auto folder = std::filesystem::temp_directory_path();
    ConnectNetworkShare(folder.string(), "", "");
    DisconnectNetworkShare(folder.string());
    try {
        ConnectNetworkShare(folder.string(), "backup", "secret");
        FAIL();
    } catch (const Exception& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find(" as 'backup'"), std::string::npos);
        EXPECT_EQ(text.find("secret"), std::string::npos);
    }
    EXPECT_THROW(ConnectNetworkShare("/nonexistent/share", "", ""), Exception);
}

TEST(OsIdentificationTest, DescriptionFromOsRelease) {
    const auto path = std::filesystem::temp_directory_path() / "quindle-os-release-test";
    {
        std::ofstream file(path);
        file << "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
    }
    platform::OsInfo info = platform::ReadOsInfo(path.string());
    EXPECT_EQ(info.prettyName, "Debian GNU/Linux 12 (bookworm)");
    info.kernelRelease = "6.1.0-18-amd64";
    info.machine = "x86_64";
    EXPECT_EQ(DescribeOs(info), "Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64), 64-bit");
    info.machine = "i686";
    EXPECT_EQ(DescribeOs(info), "Debian GNU/Linux 12 (bookworm) (6.1.0-18-amd64), 32-bit");
    std::filesystem::remove(path);

    EXPECT_EQ(GetOsVersionCode(), 0);
    EXPECT_FALSE(GetOsDescription().empty());
    EXPECT_EQ(GetOsDescription(), GetOsDescription());
}

TEST(OsIdentificationTest, FamilyFromName) {
    const struct {
        const char* name;
        int family;
    } cases[] = {{"Windows 10", 1}, {"windows 10", 0}, {"Linux Debian 12", 3},
                 {"Darwin 21", 2},  {"FreeBSD 13", 4}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(OsFamilyFromName(c.name), c.family) << c.name;
}
