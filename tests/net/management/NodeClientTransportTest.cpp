#include <gtest/gtest.h>

#include "base/Exception.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "net/management/ManagementNodeExceptions.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/net/management/ManagementNodeTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/HangingUpListener.h"
#include "tests/support/SilentListener.h"

namespace {

using nodetest::QueryNames;
using nodetest::QueryValue;

class NodeClientTransportTest : public nodetest::ManagementNodeFixture {};

TEST_F(NodeClientTransportTest, TheTokenIsFetchedOnceTrimmedAndSentWithTheNodeCredentials) {
    Reply("auth", "tok-1\r\n");
    Reply("accountnode", "numberofguids=3\nguid1=g1\nguid3=g3\nguid7=g7\n");
    auto service = Service();
    for (int round = 0; round < 2; ++round) {
        auto guids = service->GetAccountNodes();
        std::vector<std::string> read;
        for (std::string guid; guids->Next(guid);) read.push_back(guid);
        EXPECT_EQ(read, (std::vector<std::string>{"g1", "g3"}));
    }
    const auto auth = Node().Requests("auth");
    ASSERT_EQ(auth.size(), 1u);
    EXPECT_EQ(QueryNames(auth[0].query), (std::vector<std::string>{"account", "password"}));
    EXPECT_EQ(QueryValue(auth[0].query, "password"), "p@ss word&=");
    EXPECT_EQ(auth[0].authorization, "Basic aHR0cHVzZXI6aHR0cHBhc3M=");  // httpuser:httppass
    for (const auto& request : Node().Requests("accountnode")) {
        EXPECT_EQ(request.query, "token=tok-1");
    }

    // An explicit authentication always asks again and replaces the token.
    Node().Clear();
    Reply("auth", " tok-2 ");
    std::string token;
    service->Authenticate(token);
    EXPECT_EQ(token, "tok-2");
    EXPECT_EQ(Node().Requests("auth").size(), 1u);
}

TEST_F(NodeClientTransportTest, WrongDeviceCredentialsMoveToTheNextNodeAndEndWithTheRefusal) {
    Fail("auth", 200, "1802", "unknown device");
    auto service = Service();
    std::string token;
    try {
        service->Authenticate(token);
        FAIL() << "no failure";
    } catch (const ManagementNodeHelper::ManagementNodeAuthenticationException& failure) {
        EXPECT_EQ(failure.Code(), 401);
        EXPECT_STREQ(failure.what(),
                     "[Management Service] Device name or password are incorrect : unknown device (1802)");
    }
    EXPECT_EQ(Node().Requests("auth").size(), 3u);
    EXPECT_EQ(provider.failed.size(), 3u);
}

// Each row: what the first node answers to "certificates"; the others answer.
struct NodeWalkCase {
    const char* name;
    int status;
    const char* errorCode;
    bool nextNodeAnswers;
};

class NodeWalkTest : public NodeClientTransportTest, public ::testing::WithParamInterface<NodeWalkCase> {};

TEST_P(NodeWalkTest, TheFirstNodesReplyDecidesWhetherTheNextIsAsked) {
    const NodeWalkCase& walk = GetParam();
    Fail("certificates", walk.status, walk.errorCode, "from node 1", Port(0));
    Reply("certificates", "CERTS");
    std::string certificates;
    bool answered = false;
    try {
        Service()->GetCertificates(certificates);
        answered = true;
    } catch (const Exception&) {
    }
    EXPECT_EQ(answered, walk.nextNodeAnswers);
    EXPECT_EQ(Node().Requests("certificates").size(), walk.nextNodeAnswers ? 2u : 1u);
    EXPECT_EQ(certificates, walk.nextNodeAnswers ? "CERTS" : "");
    EXPECT_EQ(provider.failed.size(), walk.nextNodeAnswers ? 1u : 0u);
    // "certificates" never needs the token.
    EXPECT_TRUE(Node().Requests("auth").empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, NodeWalkTest,
                         ::testing::Values(NodeWalkCase{"Unauthorized401", 401, "", true},
                                           NodeWalkCase{"Unavailable503", 503, "", true},
                                           NodeWalkCase{"Busy6305", 500, "6305", true},
                                           NodeWalkCase{"NotFound404", 404, "", false},
                                           NodeWalkCase{"ServerError", 500, "105", false},
                                           NodeWalkCase{"Teapot418", 418, "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NodeClientTransportTest, AnUnreachableNodeIsRetriedThenLeftForTheNext) {
    provider.nodes.insert(provider.nodes.begin(), nodetest::LocalNode(nodetest::ClosedPort()));
    Reply("certificates", "CERTS");
    logtest::DefaultLoggerCapture log(1);
    std::string certificates;
    Service()->GetCertificates(certificates);
    EXPECT_EQ(certificates, "CERTS");
    ASSERT_EQ(provider.failed.size(), 1u);
    EXPECT_EQ(provider.nodes.back(), provider.failed[0]);
    size_t switches = 0;
    for (const std::string& text : log.Texts()) {
        if (text.rfind("Connection to management node (localhost:", 0) == 0) ++switches;
    }
    EXPECT_EQ(switches, 1u);
}

// A lost connection is retried on the same node three times, then the
// next node is asked; the waits in between pass on the test clock.
TEST_F(NodeClientTransportTest, ALostConnectionIsRetriedThreeTimesOnTheSameNode) {
    ScopedFakeClock clock;
    FakeNodeReply dropped;
    dropped.drop = true;
    Node().AddReply("certificates", dropped, Port(0), 3);
    Node().AddReply("certificates", dropped, Port(1), 4);
    Reply("certificates", "CERTS");
    std::string certificates;
    auto service = Service();
    service->GetCertificates(certificates);  // the fourth attempt on the first node answers
    EXPECT_EQ(certificates, "CERTS");
    EXPECT_TRUE(provider.failed.empty());
    EXPECT_EQ(clock.Sleeps(), (std::vector<int64_t>{2, 4, 8}));

    provider.nodes = {provider.nodes[1], provider.nodes[2]};
    Node().Clear();
    Node().AddReply("certificates", dropped, Port(1), 4);
    Reply("certificates", "CERTS");
    service->GetCertificates(certificates);  // four lost on the first node: the next one answers
    std::vector<int> ports;
    for (const auto& request : Node().Requests("certificates")) ports.push_back(request.port);
    EXPECT_EQ(ports, (std::vector<int>{Port(1), Port(1), Port(1), Port(1), Port(2)}));
    EXPECT_EQ(provider.failed.size(), 1u);
}

// A silent node costs one stall, not one per attempt: the next node is
// asked at once.
TEST_F(NodeClientTransportTest, ASilentNodeIsLeftAfterItsFirstStall) {
    FakeNodeReply silent;
    silent.silent = true;
    Node().AddReply("certificates", silent, Port(0));
    Reply("certificates", "CERTS");
    auto settings = std::make_shared<HttpConnectionSettings>(
        ProxySettings(), BrandingIdentityPair{s_pki->CaPem(), ""}, false, ClientCertificateFiles());
    // The short stall is the silent node's only: as the walk leaves it, the
    // node that must answer gets a limit no busy machine comes near (each
    // request reads the settings afresh).
    settings->m_stallTimeout = 1;
    provider.onFailed = [&settings](const ManagementNodeLocation&) { settings->m_stallTimeout = 120; };
    CurlHttpClient stallingClient(settings, {}, TlsVerificationMode::TrustedCertificates);
    HttpManagementService service(provider, "device1", "pw", stallingClient, picker, "");
    std::string certificates;
    service.GetCertificates(certificates);
    EXPECT_EQ(certificates, "CERTS");
    std::vector<int> ports;
    for (const auto& request : Node().Requests("certificates")) ports.push_back(request.port);
    EXPECT_EQ(ports, (std::vector<int>{Port(0), Port(1)}));
    EXPECT_EQ(provider.failed, (std::vector<ManagementNodeLocation>{provider.nodes.back()}));
}

// Endpoints and their pins come only from a node whose certificate checks out.
TEST_F(NodeClientTransportTest, ANodeWithoutATrustedCertificateGetsNoRequest) {
    Reply("certificates", "CERTS");
    auto settings = std::make_shared<HttpConnectionSettings>(ProxySettings(), BrandingIdentityPair(), false,
                                                             ClientCertificateFiles());
    CurlHttpClient untrusting(settings, {}, TlsVerificationMode::NoVerification);
    HttpManagementService service(provider, "device1", "pw", untrusting, picker, "");
    std::string certificates;
    EXPECT_THROW(service.GetCertificates(certificates), Exception);
    EXPECT_EQ(certificates, "");
    EXPECT_TRUE(Node().Requests().empty());
}

TEST_F(NodeClientTransportTest, EveryNodeDeadIsManagementServiceUnavailable) {
    provider.nodes = {nodetest::LocalNode(nodetest::ClosedPort()), nodetest::LocalNode(nodetest::ClosedPort())};
    std::string certificates;
    try {
        Service()->GetCertificates(certificates);
        FAIL() << "no failure";
    } catch (const ManagementServiceUnavailableException& failure) {
        EXPECT_EQ(failure.Code(), 1704);
        EXPECT_STREQ(failure.what(), "Management service unavailable");
    }
}

TEST_F(NodeClientTransportTest, AReportThatMayHaveArrivedIsNotSentAgain) {
    Reply("auth", "tok");
    FakeNodeReply dropped;
    dropped.drop = true;
    Node().AddReply("remote_installation_status", dropped);
    std::map<std::string, ManagementNodeHelper::Error> status{{"host-a", {5, "denied"}}};
    EXPECT_THROW(Service()->ReportRemoteInstallationStatus(status), Exception);
    // One delivery at most: no retry on the node, no other node.
    EXPECT_EQ(Node().Requests("remote_installation_status").size(), 1u);
    EXPECT_TRUE(provider.failed.empty());
}

// A reply whose head the HTTP library does not take: one line over its
// limit, or more lines than it takes in all. The node answered: a report
// may have arrived and is not sent again; a read ends on that node, with a
// text that says what was refused.
TEST_F(NodeClientTransportTest, AReplyWhoseHeadIsTooLargeIsRefusedOnce) {
    struct Case {
        const char* name;
        std::string headLines;
        std::string refused;
    };
    std::string manyLines;
    for (int line = 0; line < 400; ++line) manyLines += "X-Line-" + std::to_string(line) + ": " + std::string(1000, 'a') + "\r\n";
    const Case cases[] = {
        {"one long line", "X-Long: " + std::string(200000, 'a') + "\r\n",
         "The server's reply (HTTP 200) was refused: a line of its HTTP head is longer than the 102400 bytes the "
         "HTTP library takes"},
        {"many lines", manyLines,
         "The server's reply (HTTP 200) was refused: its HTTP head is larger than the HTTP library takes (Too large "
         "response headers: "},
    };
    std::map<std::string, ManagementNodeHelper::Error> status{{"host-a", {5, "denied"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node().Clear();
        FakeNodeReply reply;
        reply.headLines = c.headLines;
        Node().AddReply("remote_installation_status", reply);
        Node().AddReply("certificates", reply);
        try {
            Service()->ReportRemoteInstallationStatus(status);
            ADD_FAILURE() << "no failure";
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), 101);
            EXPECT_EQ(std::string(failure.what()).rfind("[Management Service] The report may have reached the "
                                                        "management node and is not sent again: " + c.refused, 0), 0u)
                << failure.what();
        }
        std::string certificates;
        try {
            Service()->GetCertificates(certificates);
            ADD_FAILURE() << "no failure";
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), 101);
            EXPECT_EQ(std::string(failure.what()).rfind(c.refused, 0), 0u) << failure.what();
        }
        EXPECT_EQ(Node().Requests("remote_installation_status").size(), 1u);
        EXPECT_EQ(Node().Requests("certificates").size(), 1u);
    }
    EXPECT_TRUE(provider.failed.empty());
}

// A report answered with 408 or a 5xx that carries no error of the node's
// own came to a node, or a gateway in front of it, that may have taken it:
// the failure says so, with the node's code, and the report goes neither
// again nor to the next node. The node's own error ("x-errorcode") and a
// refusal (another 4xx) say only what failed; a 503 refused the report,
// which the next node takes, whether or not the node sent its own error.
TEST_F(NodeClientTransportTest, AReportAnsweredWithAFailureStatusMayHaveArrived) {
    struct Case {
        int status;
        std::string errorCode;
        int32_t code;
        std::string text;
    };
    const std::string mayHave = "[Management Service] The report may have reached the management node and is not "
                                "sent again: ";
    const Case cases[] = {
        {408, "", 206, mayHave + "[Management Service] Failed to connect : Fake Node (408)"},
        {500, "", 0, mayHave + "[Management Service] Server error :  (0)"},
        {501, "", 219, mayHave + "[Management Service] Http request has completed with error : Fake Node (501)"},
        {502, "", 206, mayHave + "[Management Service] Failed to connect : Fake Node (502)"},
        {505, "", 219, mayHave + "[Management Service] Http request has completed with error : Fake Node (505)"},
        {500, "4100", 4100, "[Management Service] Server error : busy (4100)"},
        {400, "", 219, "[Management Service] Http request has completed with error : Fake Node (400)"},
    };
    std::map<std::string, ManagementNodeHelper::Error> status{{"host-a", {5, "denied"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.errorCode);
        Node().Clear();
        Fail("remote_installation_status", c.status, c.errorCode, c.errorCode.empty() ? "" : "busy", Port(0), 1);
        Reply("remote_installation_status", "");
        try {
            Service()->ReportRemoteInstallationStatus(status);
            ADD_FAILURE() << "no failure";
        } catch (const NoConnectionException& failure) {
            ADD_FAILURE() << "a retryable failure: " << failure.what();
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), c.code);
            EXPECT_EQ(failure.what(), c.text);
        }
        EXPECT_EQ(Node().Requests("remote_installation_status").size(), 1u);
    }
    EXPECT_TRUE(provider.failed.empty());
    const std::vector<ManagementNodeLocation> order = provider.nodes;
    for (const std::string errorCode : {"", "4100"}) {
        SCOPED_TRACE("503 " + errorCode);
        provider.nodes = order;
        Node().Clear();
        Fail("remote_installation_status", 503, errorCode, errorCode.empty() ? "" : "busy", Port(0), 1);
        Reply("remote_installation_status", "");
        Service()->ReportRemoteInstallationStatus(status);
        const auto sent = Node().Requests("remote_installation_status");
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_NE(sent[1].port, Port(0));
    }
}

TEST_F(NodeClientTransportTest, AReportRefusedBeforeSendingGoesToTheNextNode) {
    provider.nodes.insert(provider.nodes.begin(), nodetest::LocalNode(nodetest::ClosedPort()));
    Reply("remote_installation_status", "");
    std::map<std::string, ManagementNodeHelper::Error> status{{"host-a", {5, "denied"}}};
    Service()->ReportRemoteInstallationStatus(status);
    EXPECT_EQ(Node().Requests("remote_installation_status").size(), 1u);
    EXPECT_EQ(provider.failed.size(), 1u);
}

// A report whose connection was never made never reached the node, though
// the connection was taken: one node ends every TLS handshake, another
// never finishes it. Either way the report goes to the next node and
// arrives there once; a handshake that waited out the connect limit (2 s
// here, the stall far above it) is not tried again on that node.
TEST_F(NodeClientTransportTest, AReportWhoseHandshakeFailedGoesToTheNextNodeOnce) {
    auto settings = std::make_shared<HttpConnectionSettings>(
        ProxySettings(), BrandingIdentityPair{s_pki->CaPem(), ""}, false, ClientCertificateFiles());
    settings->m_connectTimeout = 2;
    settings->m_stallTimeout = 120;
    CurlHttpClient shortConnects(settings, {}, TlsVerificationMode::TrustedCertificates);
    std::map<std::string, ManagementNodeHelper::Error> status{{"host-a", {5, "denied"}}};
    {
        testsupport::HangingUpListener hangingUp;
        provider.nodes.insert(provider.nodes.begin(), ManagementNodeLocation());
        provider.nodes.front().Address = NetworkAddress::Parse(hangingUp.Address());
        Reply("remote_installation_status", "");
        HttpManagementService(provider, "device1", "pw", shortConnects, picker, "")
            .ReportRemoteInstallationStatus(status);
        EXPECT_EQ(Node().Requests("remote_installation_status").size(), 1u);
        EXPECT_GE(hangingUp.Connections(), 1);
    }
    {
        Node().Clear();
        testsupport::SilentListener frozen;
        provider.nodes.insert(provider.nodes.begin(), ManagementNodeLocation());
        provider.nodes.front().Address = NetworkAddress::Parse(frozen.Address());
        Reply("remote_installation_status", "");
        EXPECT_TRUE(frozen.EndsWithin(std::chrono::seconds(120), [&] {
            try {
                HttpManagementService(provider, "device1", "pw", shortConnects, picker, "")
                    .ReportRemoteInstallationStatus(status);
            } catch (const std::exception& failure) {
                ADD_FAILURE() << failure.what();
            }
        }));
        EXPECT_EQ(Node().Requests("remote_installation_status").size(), 1u);
        EXPECT_EQ(frozen.TakeConnections(), 1);
    }
}

TEST_F(NodeClientTransportTest, TheProtocolTraceNeverShowsTheSecrets) {
    nettest::LoggerCapture trace(ProtocolLogger());
    Reply("auth", "tok-secret");
    Reply("account_takeover", "{\"Status\":1}");
    Reply("reinstallation", "{\"EncryptionKey\":\"plain-key\"}");
    auto service = Service();
    IUnattendedInstallationService::TakeoverParameters takeover;
    takeover.AccountName = "acc";
    takeover.AccountPassword = "acc-secret";
    takeover.PartnerUid = "uid";
    takeover.EncryptionKey = "key-secret";
    takeover.EncryptionKeyHash = "hash";
    service->TakeoverAccount(takeover);
    service->Reinstall("phrase-secret");
    const std::string text = trace.Joined();
    EXPECT_NE(text.find("GET /account_takeover?"), std::string::npos) << text;
    for (const char* secret : {"tok-secret", "acc-secret", "phrase-secret", "httppass", "ss%20word"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << "\n" << text;
    }
    const auto sent = Node().Requests("account_takeover");
    ASSERT_EQ(sent.size(), 1u);
    // The scrambled key is on the wire, never in the trace.
    EXPECT_EQ(text.find(QueryValue(sent[0].query, "encryptionKey")), std::string::npos);
}

}  // namespace
