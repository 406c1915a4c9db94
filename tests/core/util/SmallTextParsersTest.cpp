#include "core/util/SmallTextParsers.h"

#include <gtest/gtest.h>

TEST(SmallTextParsersTest, KeyValueLines) {
    std::map<std::string, std::string> values{{"stale", "x"}};
    ParseKeyValueLines(values, "a=1\nb = 2\na=3\n\nc\nx=y=z\r\n");
    const std::map<std::string, std::string> expected{
        {"a", "1"}, {"b ", " 2"}, {"c", ""}, {"x", "y=z"}};
    EXPECT_EQ(values, expected);
    ParseKeyValueLines(values, "");
    EXPECT_TRUE(values.empty());
}

TEST(SmallTextParsersTest, ProxyTypes) {
    EXPECT_EQ(ParseProxyType("None"), 0);
    EXPECT_EQ(ParseProxyType("HTTP"), 1);
    EXPECT_EQ(ParseProxyType("http"), -1);
    EXPECT_EQ(ParseProxyType("SOCKS5"), 3);
}

TEST(SmallTextParsersTest, HostsAndPorts) {
    std::string host, port;
    SplitHostPort("host:8080", host, port);
    EXPECT_EQ(host + "|" + port, "host|8080");
    SplitHostPort("host", host, port);
    EXPECT_EQ(host + "|" + port, "host|");

    std::vector<std::string> list{"stale"};
    ParseHostPortList("https://10.0.0.1:8443/a;https://10.0.0.2/b,,http://10.0.0.3:80", list);
    EXPECT_EQ(list, (std::vector<std::string>{"10.0.0.1:8443", "10.0.0.2", "", "10.0.0.3:80"}));
    ParseHostPortList("10.0.0.4:81", list);
    EXPECT_EQ(list, (std::vector<std::string>{"10.0.0.4:81"}));
}

TEST(SmallTextParsersTest, SecondsTexts) {
    EXPECT_EQ(UnixTimeToSecondsText(UnixTime::FromSeconds(-5)), "-5");
    EXPECT_EQ(UnixTimeFromSecondsText("42abc").Seconds(), 42);
    EXPECT_EQ(UnixTimeFromSecondsText("abc").Seconds(), 0);
    EXPECT_EQ(UnixTimeFromSecondsText("  -7").Seconds(), -7);
    EXPECT_EQ(GetSecondsSince1970(1999999), 1);
}
