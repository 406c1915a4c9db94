/*
 * Tests how the management service caches the node's "config" reply. One fetch supplies account
 * info, features and the clock difference, and each value is handed out once before the next read
 * fetches again. A reply without a usable cloud time is refused and replaces nothing that was
 * kept. Profile and anti-crypto options are fetched on every call, and certificates are fetched
 * without logging in. The fixture queues the "auth" reply "tok", so requests that carry a token
 * carry that one.
 */
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "core/util/TimeAndQuoting.h"
#include "tests/net/management/ManagementNodeTestSupport.h"

namespace {

class NodeConfigurationTest : public nodetest::ManagementNodeFixture {
protected:
    NodeConfigurationTest() { Reply("auth", "tok"); }
    // The number of "config" requests the fake node has seen is how the tests count the service's
    // fetches.
    size_t Configs() { return Node().Requests("config").size(); }
};

TEST_F(NodeConfigurationTest, OneReplyServesEachValueOnce) {
    const int64_t before = GetCurrentUnixTime().Seconds();
    // The cloud claims a time 100 seconds past local time, so the difference should be 100 less
    // whatever seconds pass before the reply is read.
    const int64_t ahead = before + 100;
    Reply("config", R"({"AccountInfo": {"b": [1, 2], "a": "x"}, "CloudUtcTime": )" +
                        std::to_string(ahead) + "}");
    auto service = Service();
    std::string info, features;
    Fraction difference(0, 1);
    service->GetAccountInfo(info);
    service->GetFeatures(features);
    service->GetClientToCloudTimeDifference(difference);
    EXPECT_EQ(Configs(), 1u);
    // The account info is written back out with its keys sorted and a trailing newline, and
    // features absent from the reply come out as "null".
    EXPECT_EQ(info, "{\"a\":\"x\",\"b\":[1,2]}\n");
    EXPECT_EQ(features, "null\n");
    EXPECT_EQ(difference.Denominator(), 1);
    // The reply was read at some moment between `before` and now.
    const int64_t elapsed = GetCurrentUnixTime().Seconds() - before;
    EXPECT_LE(difference.Numerator(), 100);
    // For example, if one second elapsed, the numerator must lie between 99 and 100.
    EXPECT_GE(difference.Numerator(), 100 - elapsed);
    // Account info was already handed out once, so reading it again costs a second fetch.
    service->GetAccountInfo(info);
    EXPECT_EQ(Configs(), 2u);
}

// Without the cloud's time the difference would be minus the local time,
// handed out as if it were true.
TEST_F(NodeConfigurationTest, AReplyWithoutTheCloudTimeIsRefusedAndKeepsNothing) {
    // The first reply is good, and the five after it each lack a usable CloudUtcTime: not JSON,
    // missing, negative, a string, or not an object.
    Reply("config", R"({"AccountInfo": {"a": 1}, "CloudUtcTime": 5})", 0, 1);
    for (const char* body : {"maintenance", R"({"AccountInfo": {"a": 2}})", R"({"CloudUtcTime": -1})",
                             R"({"CloudUtcTime": "5"})", "[1]"}) {
        Reply("config", body, 0, 1);
    }
    auto service = Service();
    std::string info;
    // This call uses up the account info of the good first reply.
    service->GetAccountInfo(info);
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_THROW(service->GetAccountInfo(info), SpecificException<105>) << attempt;
    }
    // The features of the first reply are still there to hand out, once.
    std::string features;
    service->GetFeatures(features);
    EXPECT_EQ(features, "null\n");
    // One good fetch plus five refused ones makes six, and GetFeatures needed no fetch of its own.
    EXPECT_EQ(Configs(), 6u);
}

TEST_F(NodeConfigurationTest, ProfileAndAntiCryptoOptionsAreFetchedEveryTimeAndCertificatesNeedNoToken) {
    Reply("profile", "PROFILE\n");
    Reply("anti_crypto_options", "{\"x\":1}");
    Reply("certificates", "CERTS");
    auto service = Service();
    std::string text;
    // Certificates are asked for first, so the empty "auth" list shows they need no login.
    service->GetCertificates(text);
    EXPECT_EQ(text, "CERTS");
    EXPECT_TRUE(Node().Requests("auth").empty());
    service->GetProfile(text);
    service->GetProfile(text);
    EXPECT_EQ(text, "PROFILE\n");
    service->GetAntiCryptoOptions(text);
    EXPECT_EQ(text, "{\"x\":1}");
    // Two GetProfile calls make two requests, because nothing is cached for the profile.
    EXPECT_EQ(Node().Requests("profile").size(), 2u);
    EXPECT_EQ(Node().Requests("anti_crypto_options")[0].query, "token=tok");
    // The certificates request carries no query at all, not even an empty token.
    EXPECT_EQ(Node().Requests("certificates")[0].query, "");
}

}  // namespace
