// The storage operations against the fake: what goes out, and the records
// that come back.
#include <gtest/gtest.h>

#include <cstring>

#include "service/soap/SoapStorageNodeConverters.h"
#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Adds nothing to SoapSessionFixture, but each test below still gets its own fake server, request
// log and credentials from the fixture's constructor.
class SoapSessionStorageTest : public SoapSessionFixture {};

// Fills every access field of a node for storage storageId. The refusal test later blanks Host on
// a copy of this record to trigger the missing-field check.
StorageNodeAccessInfo NodeToAdd(int32_t storageId) {
    StorageNodeAccessInfo node;
    node.StorageId = storageId;
    node.Name = OptionalNonEmptyString("node-a");
    node.Family = OptionalNonEmptyString("cabinet");
    node.User = OptionalNonEmptyString("webdav");
    node.Password = OptionalNonEmptyString("node-password");
    node.Host = OptionalNonEmptyString("node-a.test");
    // HttpGatewayHost takes a plain std::string, while the other fields take
    // OptionalNonEmptyString.
    node.HttpGatewayHost = std::string("gateway.test");
    return node;
}

TEST_F(SoapSessionStorageTest, StoragesAndNodesRoundTrip) {
    auto session = NewSession(5);
    StorageInfo storage;
    storage.Name = OptionalNonEmptyString("Second");
    storage.PartnerId = 12;
    storage.LocationId = 1;
    // The id the service assigns here is passed on to NodeToAdd, and the StorageId check below
    // proves the node was filed under it.
    const int32_t storageId = session->AddStorage(storage);
    const int32_t nodeId = session->AddStorageNode(NodeToAdd(storageId));

    StorageNodeStateInfo state;
    state.State = StorageNodeStateFromString("Online");
    state.UsedStorage = 5000;
    // Only State and UsedStorage are set, and the request check further down expects exactly these
    // two elements, in that order.
    session->UpdateStorageNodeState(nodeId, state);

    const StorageNodeInfo node = session->GetStorageNodeInfo(nodeId);
    EXPECT_EQ(nodeId, node.Id.Value());
    EXPECT_EQ(storageId, node.CommonInfo.StorageId.Value());
    EXPECT_TRUE(node.CommonInfo.Host.Value() == std::string("node-a.test"));
    EXPECT_EQ("gateway.test", node.CommonInfo.HttpGatewayHost.Value());
    // The state goes in through StorageNodeStateFromString and comes back through
    // StorageNodeStateToString, so "Online" must survive both mappings unchanged.
    EXPECT_EQ("Online", StorageNodeStateToString(node.StateInfo.State.Value()));
    EXPECT_EQ(5000, node.StateInfo.UsedStorage.Value());

    auto nodes = session->EnumerateStorageNodes(storageId);
    StorageNodeInfo listed;
    ASSERT_TRUE(nodes->Next(listed));
    // The enumerated record must equal the one GetStorageNodeInfo returned, and the following Next
    // must report the end, so the storage holds exactly this node.
    EXPECT_EQ(node, listed);
    EXPECT_FALSE(nodes->Next(listed));

    auto storages = session->EnumerateStorages(12);
    // Two storages are expected for partner 12, although this test adds only one.
    EXPECT_EQ(2u, SoapSessionReadAll(*storages).size());

    // Requests stops the fake server before it reads the log, so the session must not be used
    // after this call.
    const std::vector<std::string> requests = Requests();
    // The storage id directly followed by the family occurs only in the AddStorageNode body, so a
    // count of one shows the node was sent once.
    EXPECT_EQ(1u, CountWith(requests, "<storageId>" + std::to_string(storageId) + "</storageId>"
                                          "<family>cabinet</family>"));
    EXPECT_EQ(1u, CountWith(requests, "<state>Online</state><usedStorage>5000</usedStorage>"));
    // Every request after the log-in carries a visa.
    for (size_t i = 1; i < requests.size(); ++i) {
        // Only the visa's opening text is matched, and a failing request is streamed into the
        // message so it can be read in full.
        EXPECT_NE(std::string::npos, requests[i].find("<common:visa>12-3-2-")) << requests[i];
    }
}

// Runs against PlainUrl because canned replies are answered only on the fake's plain port.
TEST_F(SoapSessionStorageTest, NodeUpdatesSendWhatIsPresent) {
    auto session = NewSession(5, 0, PlainUrl());
    StorageNodeAccessInfo update;
    update.Host = OptionalNonEmptyString("node-b.test");
    update.HttpGatewayHost = std::string("gateway-b.test");
    update.CertificateInfo.Certificate = std::string("cert");
    // The end date is given in seconds and must go out as a UTC timestamp, as the first request
    // check shows.
    update.CertificateInfo.EndDate = UnixTime::FromSeconds(1700000000);
    // Each call gets its own canned reply registered just before it, including the second update
    // of node 4.
    CannedReply("UpdateStorageNode", "<mansvc:EmptyResponse/>");
    session->UpdateStorageNode(4, update);
    // Without a certificate the part still goes out, empty.
    CannedReply("UpdateStorageNode", "<mansvc:EmptyResponse/>");
    session->UpdateStorageNode(4, StorageNodeAccessInfo());

    StorageNodeModeInfo mode;
    mode.Mode = StorageNodeMode::OutOfService;
    mode.Message = std::string("maintenance");
    CannedReply("UpdateStorageNodeMode", "<mansvc:EmptyResponse/>");
    session->UpdateStorageNodeMode(4, mode);
    // A mode record with no Mode set fails with code 105, and no canned reply is registered for
    // this call.
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] {
                       session->UpdateStorageNodeMode(4, StorageNodeModeInfo());
                   }).first);

    const std::vector<std::string> requests = Requests();
    // The full update lists the host, then the gateway host, then the certificate part. The
    // certificate text is sent in base64 form and its end date as a UTC timestamp.
    EXPECT_EQ(1u, CountWith(requests, "<updateInfo><host>node-b.test</host><httpGatewayHost>gateway-b.test"
                                      "</httpGatewayHost><certificateInfo><certificate>Y2VydA==</certificate>"
                                      "<endDate>2023-11-14T22:13:20Z</endDate></certificateInfo></updateInfo>"));
    // Matches the second update: the default record contributes nothing but the empty certificate
    // element.
    EXPECT_EQ(1u, CountWith(requests, "<updateInfo><certificateInfo></certificateInfo></updateInfo>"));
    EXPECT_EQ(1u, CountWith(requests, "<modeInfo><mode>OutOfService</mode><message>maintenance</message></modeInfo>"));
}

TEST_F(SoapSessionStorageTest, IncompleteRecordsAreRefusedBeforeSending) {
    auto session = NewSession(5);
    StorageNodeAccessInfo node = NodeToAdd(1);
    // Host is replaced by NameText(), and the refusal message names Host as the missing field.
    node.Host = NameText();
    const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { session->AddStorageNode(node); });
    EXPECT_EQ(105, failure.first);
    EXPECT_EQ("AddStorageNode: the storage node has no Host.", failure.second);
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] {
                       // A default state record is refused with code 105 as well.
                       session->UpdateStorageNodeState(1, StorageNodeStateInfo());
                   }).first);
    // An empty log means neither refused call, nor even the log-in, reached the fake. The checks
    // run before any traffic.
    EXPECT_TRUE(Requests().empty());
}

// A wire node with the HTTP gateway host and certificateInfo left unassigned, a usedStorage of -1
// and an out-of-service mode. The tests change single fields from this baseline.
mansvc_15_7_0__StorageNodeInfo WireNode() {
    mansvc_15_7_0__StorageNodeInfo wire;
    wire.id = 4;
    wire.locationId = 1;
    wire.storageId = 2;
    wire.name = "n";
    wire.family = "cabinet";
    wire.user = "u";
    wire.password = "p";
    wire.host = "h";
    wire.state = "Offline";
    wire.activeAccounts = 3;
    wire.totalAccounts = 5;
    wire.usedStorage = -1;
    wire.modeInfo.mode = mansvc__StorageNodeMode__OutOfService;
    return wire;
}

TEST(SoapStorageNodeConverterTest, WireToRecord) {
    mansvc_15_7_0__StorageNodeInfo wire = WireNode();
    std::string certificate = "Y2VydA==";  // "cert"
    // start is -1, yet the record's StartDate comes out as FromSeconds(0), while end passes
    // through as given.
    time_t start = -1, end = 1700000000;
    mansvc__StorageNodeCertificateInfo certificateInfo;
    // The wire record holds pointers to these locals, so certificate must outlive both
    // conversions. Reassigning it later changes what the second conversion reads.
    certificateInfo.certificate = &certificate;
    certificateInfo.startDate = &start;
    certificateInfo.endDate = &end;
    wire.certificateInfo = &certificateInfo;
    const StorageNodeInfo node = StorageNodeInfoFromSoap(wire);
    EXPECT_EQ(4, node.Id.Value());
    EXPECT_EQ(3, node.ActiveAccounts.Value());
    EXPECT_TRUE(node.StateInfo.State.IsPresent());
    EXPECT_EQ("Offline", StorageNodeStateToString(node.StateInfo.State.Value()));
    EXPECT_EQ(-1, node.StateInfo.UsedStorage.Value());  // sizes are carried unchanged
    EXPECT_EQ(StorageNodeMode::OutOfService, node.ModeInfo.Mode.Value());
    // The base64 text in the wire record arrives in the record decoded.
    EXPECT_EQ("cert", node.CommonInfo.CertificateInfo.Certificate.Value());
    EXPECT_EQ(UnixTime::FromSeconds(0), node.CommonInfo.CertificateInfo.StartDate.Value());
    EXPECT_EQ(UnixTime::FromSeconds(1700000000), node.CommonInfo.CertificateInfo.EndDate.Value());
    EXPECT_FALSE(node.CommonInfo.HttpGatewayHost.IsPresent());

    // Text that is not valid base64 is kept as it stands instead of failing the conversion.
    certificate = "not base64!";
    EXPECT_EQ("not base64!", StorageNodeInfoFromSoap(wire).CommonInfo.CertificateInfo.Certificate.Value());
}

TEST(SoapStorageNodeConverterTest, OutOfRangeValuesAreRefused) {
    struct Case {
        const char* state;
        int mode;
    };
    // The first case breaks only the state, since "online" in lower case is refused while "Online"
    // is accepted. The other two keep "Online" and plant modes outside the enumeration.
    for (const Case& c : {Case{"online", 1}, Case{"Online", 3}, Case{"Online", -1}}) {
        // The trace shows only the state, so the two mode cases print the same label.
        SCOPED_TRACE(c.state);
        mansvc_15_7_0__StorageNodeInfo wire = WireNode();
        wire.state = c.state;
        // Planted byte-wise: a number outside the enumeration is what a
        // faulty peer or reader may leave there.
        std::memcpy(&wire.modeInfo.mode, &c.mode, sizeof c.mode);
        // Each case must fail the conversion with code 105.
        EXPECT_EQ(105,
                  testsupport::ErrorCodeAndText<Exception>([&] { StorageNodeInfoFromSoap(wire); }).first);
    }
}

}  // namespace
