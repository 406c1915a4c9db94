/*
 * Tests the endpoint getters built from the node's "storage_batch" reply, and the storage-by-guid
 * and update-package lookups. One batch fills a kept entry for each endpoint kind. Each getter
 * hands its entry out once, and the next call for that kind fetches a new batch. An unusable batch
 * fails without touching the entries already kept. Home and cabinet paths get a device folder
 * named from the auth token.
 */
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "core/util/RetryableAction.h"
#include "tests/net/management/ManagementNodeTestSupport.h"
#include "tests/support/FakeClock.h"

namespace {

// A batch holding every kind but the device config. The home entry fills every field, and the
// tests below read its " 1" IsLegacy as true but branding's "true" and web branding's 2 as false.
const char kStorageBatch[] = R"({
  "home": {"Host": "home.example:443", "AddressList": "h1:443;h2:443", "Path": "data", "Guid": "HG",
           "IsLegacy": " 1", "User": "hu", "Password": "hp", "Role": "Home", "CertificatePin": "PIN",
           "GatewayHost": "gw:8080", "HttpGatewayHostAddressList": "gw1;gw2"},
  "cabs": {"AddressList": "c1:443", "Path": "cabs/"},
  "branding": {"AddressList": "b1", "IsLegacy": "true"},
  "web_branding": {"AddressList": "w1", "IsLegacy": 2},
  "screenshots": {"AddressList": "s1"},
  "updates": {"AddressList": "u1", "maxAllowedVersion": "7.1"},
  "options": {"is_custom_branding_enabled": false}
})";

class NodeEndpointsTest : public nodetest::ManagementNodeFixture {
protected:
    // The token has a trailing newline, and the expected paths show it trimmed to "tok".
    NodeEndpointsTest() { Reply("auth", "tok\n"); }
    size_t Batches() { return Node().Requests("storage_batch").size(); }
};

TEST_F(NodeEndpointsTest, OneBatchServesEachKindOnce) {
    Reply("storage_batch", kStorageBatch);
    auto service = Service();
    CommunicationEndpoint home, cabs, again;
    service->GetHomeEndpoint(home);
    service->GetCabsEndpoint(0, cabs);
    EXPECT_EQ(Batches(), 1u);
    service->GetHomeEndpoint(again);
    EXPECT_EQ(Batches(), 2u);

    // The path is the batch Path, then "/device1_", then the token: "data" gives
    // "data/device1_tok", while "cabs/" already ends in a slash and gives "cabs/device1_tok".
    EXPECT_EQ(home.Path, "data/device1_tok");  // the trimmed token
    EXPECT_EQ(cabs.Path, "cabs/device1_tok");
    // The address is h1:443 from AddressList, not the Host value home.example:443.
    EXPECT_EQ(home.Address, NetworkAddress("h1", "443"));  // picked from the list
    EXPECT_EQ(home.Guid, "HG");
    EXPECT_TRUE(home.IsLegacy);
    EXPECT_EQ(home.OptionBits, 4);
    EXPECT_EQ(cabs.OptionBits, 0);
    EXPECT_EQ(home.User, "hu");
    EXPECT_EQ(home.Password, "hp");

    GatewayInfo gateway;
    service->GetGatewayInfo(gateway);
    // The gateway id is the home Guid with "-DAZ" appended, and GatewayHost "gw:8080" is split
    // into host and port.
    EXPECT_EQ(gateway.Id, "HG-DAZ");
    EXPECT_EQ(gateway.GatewayAddress, NetworkAddress("gw", "8080"));
    EXPECT_EQ(gateway.HttpGatewayAddressList, "gw1;gw2");
    // This comes from options.is_custom_branding_enabled, which is false in the batch.
    EXPECT_FALSE(service->IsCustomBrandingEnabled());

    CommunicationEndpoint branding, web, updates;
    std::string version;
    service->GetBrandingEndpoint(branding);
    service->GetWebBrandingEndpoint(web);
    service->GetUpdatesEndpoint(updates, version);
    EXPECT_FALSE(branding.IsLegacy);
    EXPECT_FALSE(web.IsLegacy);
    EXPECT_EQ(branding.Path, "");  // only home and cabinet get the folder
    // The version string is the updates entry's maxAllowedVersion.
    EXPECT_EQ(version, "7.1");
}

TEST_F(NodeEndpointsTest, AMissingEndpointFailsInThePickerAndIsFetchedAgain) {
    Reply("storage_batch", kStorageBatch);
    auto service = Service();
    CommunicationEndpoint endpoint;
    // The batch has no device config entry, so each call fetches a new batch and then fails in the
    // picker.
    EXPECT_THROW(service->GetDeviceConfigEndpoint(endpoint), SpecificException<105>);
    EXPECT_THROW(service->GetDeviceConfigEndpoint(endpoint), SpecificException<105>);
    EXPECT_EQ(Batches(), 2u);
    // The branding flag is still read from the batches fetched for the failed calls.
    EXPECT_TRUE(service->IsCustomBrandingEnabled() == false);
}

// A batch that is not usable changes nothing and fails; nothing empty is handed out.
TEST_F(NodeEndpointsTest, AnUnusableBatchIsAnErrorAndKeepsWhatWasKept) {
    // The first batch is good, and the four after it are each unusable in a different way: HTML,
    // nesting too deep, an array where text is needed, and text where an object is needed.
    Reply("storage_batch", kStorageBatch, 0, 1);
    Reply("storage_batch", "<html>maintenance</html>", 0, 1);
    Reply("storage_batch", std::string(1028, '['), 0, 1);  // past the JSON reader's depth
    Reply("storage_batch", R"({"home": {"AddressList": ["x"]}})", 0, 1);
    Reply("storage_batch", R"({"home": "text"})", 0, 1);
    auto service = Service();
    CommunicationEndpoint home;
    // This takes the home entry of the good batch, so each loop call below must fetch again.
    service->GetHomeEndpoint(home);
    // The expected messages follow the queued bad batches in order, and the HTML and deep-nesting
    // batches share the generic message.
    for (const char* expected :
         {"[Management Service] Invalid management node response on \"storage_batch\" request",
          "[Management Service] Invalid management node response on \"storage_batch\" request",
          "[Management Service] Invalid management node response: the member \"AddressList\" is not a text",
          "[Management Service] Invalid management node response on \"storage_batch\" request: \"home\" is not an object"}) {
        try {
            service->GetHomeEndpoint(home);
            FAIL() << "no failure for " << expected;
        } catch (const SpecificException<105>& failure) {
            EXPECT_STREQ(failure.what(), expected);
        }
    }
    // The kept entries stay: the cabinet of the first batch is still there
    // to hand out, and the home endpoint is still due for a fetch.
    CommunicationEndpoint cabs;
    // No bad batch replaced the kept cabinet entry, so it is handed out without a fetch.
    service->GetCabsEndpoint(0, cabs);
    EXPECT_EQ(cabs.Path, "cabs/device1_tok");
    // One good batch plus four bad ones makes five fetches.
    EXPECT_EQ(Batches(), 5u);
    Reply("storage_batch", kStorageBatch);
    service->GetHomeEndpoint(home);
    // The home entry was used up, so this call fetches the sixth batch.
    EXPECT_EQ(Batches(), 6u);
}

TEST_F(NodeEndpointsTest, AStorageEndpointByGuid) {
    // This reply is "key=value" lines, not JSON, and it has no AddressList.
    Reply("storage", "Host=node7:8443\nPath=\nGuid=G7\nIsOperable=1\nIsLegacy=true\n");
    auto service = Service();
    CommunicationEndpoint endpoint;
    service->GetStorageEndpoint("G7", RetryableActionLimits::UnlimitedAttempts, endpoint);
    EXPECT_EQ(endpoint.Address, NetworkAddress("node7", "8443"));
    // Without an AddressList in the reply, the list here equals the Host value.
    EXPECT_EQ(endpoint.AddressList, "node7:8443");
    // An empty Path leaves the device folder alone, with no leading slash.
    EXPECT_EQ(endpoint.Path, "device1_tok");
    EXPECT_TRUE(endpoint.IsOperable);
    EXPECT_FALSE(endpoint.IsLegacy);  // only "1" is true here
    const auto sent = Node().Requests("storage");
    ASSERT_EQ(sent.size(), 1u);
    // The guid comes before the token in the query.
    EXPECT_EQ(sent[0].query, "guid=G7&token=tok");
}

TEST_F(NodeEndpointsTest, UnlimitedAttemptsOnADeadNodeStillReachTheNextNode) {
    // A node that drops every request would hold an unlimited caller for ever.
    FakeNodeReply dropped;
    dropped.drop = true;
    Node().AddReply("storage", dropped, Port(0));
    Reply("storage", "Host=node7\n");
    // This run expects a capped number of attempts on the dropping node, after which the service
    // moves on to the next node's reply.
    ScopedFakeClock clock;  // the waits between attempts pass at once
    auto service = Service();
    CommunicationEndpoint endpoint;
    service->GetStorageEndpoint("G7", RetryableActionLimits::UnlimitedAttempts, endpoint);
    EXPECT_EQ(endpoint.Address, NetworkAddress("node7", ""));
    size_t onFirst = 0;
    // Only requests sent to Port(0), the dropping node, are counted.
    for (const auto& request : Node().Requests("storage")) onFirst += request.port == Port(0) ? 1 : 0;
    // The cap plus one is the expected number of attempts on the dead node, even though the caller
    // asked for unlimited attempts.
    EXPECT_EQ(onFirst, HttpManagementService::kStorageEndpointAttemptsCap + 1);
}

TEST_F(NodeEndpointsTest, UpdatePackagesEndpointByBranding) {
    // The first reply is valid JSON, and the second is not.
    Reply("update_storage", R"({"Host": "up:1", "AddressList": "up:1", "Path": "pkg"})", 0, 1);
    Reply("update_storage", "not json", 0, 1);
    auto service = Service();
    CommunicationEndpoint endpoint;
    service->RequestUpdatePackagesEndpointByBranding("app one", "brand", endpoint);
    EXPECT_EQ(endpoint.Address, NetworkAddress("up", "1"));
    EXPECT_EQ(endpoint.Path, "pkg");
    // The space in the application name goes out as %20.
    EXPECT_EQ(Node().Requests("update_storage")[0].query, "application=app%20one&brand=brand");
    try {
        service->RequestUpdatePackagesEndpointByBranding("app", "brand", endpoint);
        FAIL() << "no failure";
    } catch (const SpecificException<105>& failure) {
        // Unlike the batch errors, this message has no "[Management Service]" prefix.
        EXPECT_STREQ(failure.what(),
                     "Invalid management node response on \"RequestUpdatePackagesEndpointByBranding\" request");
    }
    // This lookup never logs in.
    EXPECT_TRUE(Node().Requests("auth").empty());
}

}  // namespace
