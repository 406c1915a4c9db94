#include "core/config/ProxySettings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ProxySettingsTest, TypeByNameOrDeprecatedInteger) {
    const std::vector<std::pair<std::string, ProxyType>> cases = {
        {"HTTP", ProxyType::HTTP},   {"SOCKS4", ProxyType::SOCKS4}, {"None", ProxyType::None},
        {"2", ProxyType::SOCKS5},    {"-1", ProxyType::None},       {"0", ProxyType::HTTP},
        {"socks5", ProxyType::HTTP}, {"7", ProxyType::None},        {"-9", ProxyType::None}};
    for (const auto& [text, expected] : cases) {
        Settings settings;
        settings.GetMutableEntry("ProxyType").Set(text);
        EXPECT_EQ(ReadProxyType(settings), expected) << text;
    }
    EXPECT_EQ(ReadProxyType(Settings()), ProxyType::None);
}

TEST(ProxySettingsTest, SwitchesDecideWhatIsRead) {
    Settings settings;
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"UseProxy", "0"}, {"ProxyType", "HTTP"}, {"ProxyAddress", "proxy.example"},
             {"ProxyPort", "3128"}, {"UseProxyAuthorization", "1"}, {"ProxyUsername", "u"},
             {"ProxyPassword", "p"}}) {
        settings.GetMutableEntry(name).Set(value);
    }
    ProxySettings proxy = ReadProxySettings(settings);
    EXPECT_EQ(proxy.m_type, ProxyType::None);
    EXPECT_EQ(proxy.m_address, "");

    settings.GetMutableEntry("UseProxy").Set("1");
    proxy = ReadProxySettings(settings);
    EXPECT_EQ(proxy.m_type, ProxyType::HTTP);
    EXPECT_EQ(proxy.m_address, "proxy.example");
    EXPECT_EQ(proxy.m_port, 3128);
    EXPECT_EQ(proxy.m_userName, "u");
    EXPECT_EQ(proxy.m_password, "p");

    settings.GetMutableEntry("UseProxyAuthorization").Set("0");
    proxy = ReadProxySettings(settings);
    EXPECT_EQ(proxy.m_port, 3128);
    EXPECT_EQ(proxy.m_userName, "");
    EXPECT_EQ(proxy.m_password, "");
}

}  // namespace
