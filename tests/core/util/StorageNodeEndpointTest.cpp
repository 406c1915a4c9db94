#include "core/util/StorageNodeEndpoint.h"

#include <gtest/gtest.h>

TEST(StorageNodeEndpointTest, ReadsHostWithPortAndFlags) {
    const StorageNodeEndpoint endpoint = ReadStorageNodeEndpoint("Host=example:8443\nIsVerified=1\n");
    EXPECT_EQ(endpoint.Address.Host, "example");
    EXPECT_EQ(endpoint.Address.Port, "8443");
    EXPECT_TRUE(endpoint.Address.Picked);
    EXPECT_EQ(endpoint.AddressList, "example:8443");
    EXPECT_FALSE(endpoint.IsOperable);
    EXPECT_EQ(endpoint.OptionBits, 0);

    const StorageNodeEndpoint withPort =
        ReadStorageNodeEndpoint("Host=example:8443\nPort=443\nIsOperable=true\nCertificatePin=abc\n"
                                "AddressList=\nRole=Reserve");
    EXPECT_EQ(withPort.Address.Host, "example:8443");
    EXPECT_EQ(withPort.Address.Port, "443");
    EXPECT_FALSE(withPort.IsOperable);
    EXPECT_EQ(withPort.OptionBits, 4);
    EXPECT_EQ(withPort.AddressList, "");
    EXPECT_TRUE(withPort.IsReserve());
}

TEST(StorageNodeEndpointTest, EqualityIgnoresOptionBits) {
    StorageNodeEndpoint a("WEBDAVNS", "h", "443", "/p", "u", "pw", "g", false, true, "", "", 0);
    StorageNodeEndpoint b = a;
    b.OptionBits = 4;
    EXPECT_TRUE(a == b);
    b.Password = "other";
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(StorageNodeEndpoint().IsOperable);
}

TEST(StorageNodeEndpointTest, FlagsAndAddressLists) {
    EXPECT_TRUE(ParseFlag("1"));
    for (const char* text : {"", "true", "01", "0"}) EXPECT_FALSE(ParseFlag(text)) << text;

    const struct {
        const char* text;
        std::vector<std::string> addresses;
    } cases[] = {
        {"host1:443;host2,host3:80", {"host1:443", "host2", "host3:80"}},
        {"a;;b", {"a", "b"}},
        {"a;", {"a", ""}},
        {";a", {"", "a"}},
        {"", {""}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> parsed;
        for (const NetworkAddress& address : ParseAddressList(c.text)) parsed.push_back(address.ToString());
        EXPECT_EQ(parsed, c.addresses) << c.text;
    }
}

TEST(CallRateLimiterTest, OncePerIntervalPerKey) {
    int64_t now = 0;
    CallRateLimiter limiter(Fraction(2, 1) * Fraction(60, 1), [&] { return UnixTime::FromSeconds(now); });
    const struct {
        int64_t second;
        const char* key;
        bool allowed;
    } calls[] = {{0, "a", true},    {1, "a", false}, {1, "b", true},   {120, "a", false},
                 {121, "a", true},  {200, "a", false}, {241, "a", false}, {242, "a", true}};
    for (const auto& call : calls) {
        now = call.second;
        EXPECT_EQ(limiter.TryCall(call.key), call.allowed) << call.second << call.key;
    }
}
