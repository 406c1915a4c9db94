/*
 * End-to-end tests of SyncClient over real HTTPS against FakeServer's restore service. The fixture
 * makes a server certificate signed by a test CA, publishes that CA as the process's trusted
 * branding identity, and starts the fake on one plain and one TLS port with a request log. The
 * tests cover paging through node children, reading sessions, hash checks and visa expiry, path
 * and metainfo handling, error codes and their retries, the availability probe, and the proxy
 * settings each getting their own endpoint picker.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/config/PublishedIdentity.h"
#include "net/http/CurlInitializer.h"
#include "service/restore/RestoreServiceConnection.h"
#include "service/restore/RestoreSyncClient.h"
#include "tests/core/logging/TlsTestSupport.h"
#include "tests/fakes/FakeServer.h"
#include "tests/model/LogCapture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/ProgramRun.h"

using namespace RestoreManager;

namespace {

// The methods of the restore requests the fake logged, each body read by
// jq rather than by our own JSON code.
std::vector<std::string> RestoreMethodsByJq(const std::string& logFile, const std::string& bodiesFile) {
    // The request log holds one JSON entry per line; the bodies of restore calls are copied to a
    // second file, one per line.
    std::ifstream log(logFile);
    std::ofstream bodies(bodiesFile);
    Json::CharReaderBuilder builder;
    for (std::string line; std::getline(log, line);) {
        Json::Value entry;
        std::istringstream stream(line);
        std::string errors;
        // A line that is not JSON is skipped.
        if (!Json::parseFromStream(builder, stream, &entry, &errors)) continue;
        // Only requests to the restore endpoint path count, matched against the logged headers.
        if (entry["headers"].asString().find("/restoreservice/json/v1") == std::string::npos) continue;
        bodies << entry["body"].asString() << "\n";
    }
    bodies.close();
    // jq prints each body's method on its own line.
    const testsupport::ProgramResult result = testsupport::RunShell("jq -r .method " + bodiesFile);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> methods;
    std::istringstream lines(result.out);
    for (std::string method; std::getline(lines, method);) methods.push_back(method);
    // Sorted so the comparison ignores order.
    std::sort(methods.begin(), methods.end());
    return methods;
}

// The fake on one TLS port with a test CA that the process trusts through
// the published branding pair, as the program trusts its nodes.
class RestoreServiceFakeTest : public testing::Test {
protected:
    RestoreServiceFakeTest() {
        // Static, so curl is set up once for the whole process and kept until exit.
        static CurlInitializer curl;
        const ServerPki pki = NewServerPki();
        BrandingIdentityPair trusted;
        trusted.first = pki.caPem;
        // Trusting the test CA is what lets the client accept the fake's certificate.
        PublishBrandingIdentityPair(trusted);
        std::ofstream(m_folder.File("server.pem")) << pki.serverPem;
        FakeServerOptions options;
        options.plainPorts = 1;
        options.tlsPorts = 1;
        options.keyFile = m_folder.File("server.pem");
        options.requestLogFile = m_folder.File("requests.jsonl");
        m_server = std::make_unique<FakeServer>(options);
        // The credentials the fake accepts; the password contains a space.
        m_server->Restore().SetDevice("device-7", "pass word");
    }
    // Clears the published identity so later tests do not trust this CA.
    ~RestoreServiceFakeTest() override { PublishBrandingIdentityPair(BrandingIdentityPair()); }

    std::string NodeAddress() const { return "127.0.0.1:" + std::to_string(m_server->TlsPorts()[0]); }

    // Each call builds a new connection and a new SyncClient.
    std::unique_ptr<IRestoreServiceManager> Client(const std::string& password = "pass word") {
        StorageNodeEndpoint endpoint;
        endpoint.AddressList = NodeAddress();
        return std::make_unique<SyncClient>(
            RestoreServiceConnectionFactory::Default().CreateConnection(endpoint, ProxySettings()), "device-7",
            password);
    }

    testsupport::TempFolder m_folder;
    std::unique_ptr<FakeServer> m_server;
};

TEST_F(RestoreServiceFakeTest, ADeviceLogsInOnceAndPagesThroughChildren) {
    Json::Value nodes(Json::arrayValue);
    for (int id = 1; id <= 5; ++id) {
        Json::Value node;
        node["NodeId"] = id;
        node["Type"] = "File";
        nodes.append(node);
    }
    // Five nodes served two per page take three requests: one with an empty token, then ones with
    // the tokens page-1 and page-2 handed out by the fake.
    m_server->Restore().SetChildren(40, nodes, 2);
    Json::Value sessions(Json::arrayValue);
    // append returns the stored element, so PluginId is set on the array entry.
    sessions.append(Json::Value(Json::objectValue))["PluginId"] = "FileSystem";
    m_server->Restore().SetList("EnumerateSessions", sessions);

    auto client = Client();
    std::vector<int32_t> ids;
    ContinuationToken token;
    // The ten-page cap bounds the loop if the token never comes back empty.
    for (int page = 0; page < 10; ++page) {
        auto children = client->GetNodeChildren(40, {}, {}, token);
        Node node;
        while (children->Next(node)) ids.push_back(node.NodeId);
        token = children->GetContinuationToken();
        if (token.empty()) break;
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m_server->Restore().ReceivedTokens(), (std::vector<std::string>{"", "page-1", "page-2"}));

    auto read = client->EnumerateSessions();
    Session session;
    ASSERT_TRUE(read->Next(session));
    EXPECT_EQ(session.PluginId, static_cast<uint32_t>(Plugin::FileSystem));
    EXPECT_FALSE(read->Next(session));
    EXPECT_TRUE(client->VerifyEncryptionKeyHash("good-hash"));
    EXPECT_FALSE(client->VerifyEncryptionKeyHash("other"));
    // Paging, sessions and both hash checks all ran under one log-in.
    EXPECT_EQ(m_server->Restore().Logins(), 1);

    // A visa the node forgot brings one new log-in.
    m_server->Restore().ExpireVisas();
    client->EnumerateCabinets({});
    EXPECT_EQ(m_server->Restore().Logins(), 2);

    // The log is read only after the client is gone and the server has stopped.
    client.reset();
    m_server->Stop();
    std::vector<std::string> expected = {"Login", "GetNodeChildren", "GetNodeChildren", "GetNodeChildren",
                                         "EnumerateSessions", "VerifyEncryptionKeyHash", "VerifyEncryptionKeyHash",
                                         "EnumerateCabinets", "Login", "EnumerateCabinets"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(RestoreMethodsByJq(m_folder.File("requests.jsonl"), m_folder.File("bodies.jsonl")), expected);
}

// A node's path keeps every separator it was sent with (only slashes turn),
// and metainfo that is no Base64 arrives as the node sent it.
TEST_F(RestoreServiceFakeTest, NodesKeepTheirPathsAndPlainMetainfo) {
    // Each row gives the path sent, the metainfo sent and the path expected back. Doubled and
    // leading separators survive as backslashes.
    const char* rows[][3] = {
        {"C:\\", "", "C:\\"},
        {"a//b/", "plain metainfo!", "a\\\\b\\"},
        {"//server/share", "AAE=", "\\\\server\\share"},
    };
    Json::Value nodes(Json::arrayValue);
    for (int index = 0; index < 3; ++index) {
        Json::Value node;
        node["NodeId"] = index + 1;
        node["FullPath"] = rows[index][0];
        node["Metainfo"] = rows[index][1];
        nodes.append(node);
    }
    m_server->Restore().SetChildren(40, nodes, 10);
    auto client = Client();
    auto children = client->GetNodeChildren(40, {}, {}, ContinuationToken());
    std::vector<Node> read;
    for (Node node; children->Next(node);) read.push_back(node);
    ASSERT_EQ(read.size(), 3u);
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(rows[index][0]);
        EXPECT_EQ(read[index].FullPath.Get().Text(), rows[index][2]);
    }
    EXPECT_EQ(read[0].Metainfo, "");
    EXPECT_EQ(read[1].Metainfo, "plain metainfo!");
    // "AAE=" is Base64 and arrives decoded.
    EXPECT_EQ(read[2].Metainfo, std::string("\0\x01", 2));
}

TEST_F(RestoreServiceFakeTest, TheNodesFailuresReachTheCallerWithTheirCodes) {
    ScopedFakeClock clock;
    // The rule makes the fake fail the next two EnumerateErrors calls with 14000. The client waits
    // 2 s and then 4 s, and its third try succeeds.
    m_server->Rules().Add(ParseFakeRule("Restore.EnumerateErrors*2=server-fault:14000:busy"));
    auto client = Client();
    EXPECT_NE(client->EnumerateErrors(1, {}), nullptr);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int64_t>{2000, 4000}));

    // 14001 reaches the caller on the first failure, with no wait.
    m_server->Rules().Add(ParseFakeRule("Restore.EnumerateErrors*1=server-fault:14001:register update running"));
    try {
        client->EnumerateErrors(1, {});
        ADD_FAILURE() << "14001 is not retried";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 14001);
    }

    try {
        // A wrong password fails the log-in with 14002.
        Client("wrong")->EnumerateSessions();
        ADD_FAILURE() << "a wrong password logs no device in";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 14002);
    }
    // An unknown method is no protocol the client may guess at.
    EXPECT_THROW(client->GetRootNode(Plugin::FileSystem, {}), Exception);
}

// A probe holds a status, a body and a reply delay.
TEST_F(RestoreServiceFakeTest, TheProbeCountsOnlyAnExactOk) {
    struct Case {
        FakeRestoreService::Probe probe;
        bool available;
    };
    // Only status 200 with the exact body "OK" counts as available. Case, a trailing newline,
    // another status or an empty body each count as unavailable.
    const std::vector<Case> cases = {
        {{200, "OK", 0}, true},  {{200, "ok", 0}, false}, {{200, "OK\n", 0}, false},
        {{503, "OK", 0}, false}, {{200, "", 0}, false},
    };
    for (const Case& c : cases) {
        m_server->Restore().SetProbe(c.probe);
        EXPECT_EQ(CheckRestoreServiceState(NodeAddress(), true, ProxySettings()), c.available)
            << c.probe.status << " " << c.probe.body;
    }

    // Silence ends at the time limit, as "not available" with a warning.
    m_server->Restore().SetProbe({200, "OK", 5000});
    LogCapture log;
    EXPECT_FALSE(CheckRestoreServiceState(NodeAddress(), true, ProxySettings(), std::chrono::seconds(1)));
    const std::string stopped = "127.0.0.1:" + std::to_string(m_server->TlsPorts()[0]);
    m_server->Stop();
    // A stopped server is unreachable and reads as unavailable.
    EXPECT_FALSE(CheckRestoreServiceState(stopped, true, ProxySettings()));
    int warnings = 0;
    for (const auto& [level, text] : log.Records()) {
        if (level == static_cast<int32_t>(LogLevel::Warning) &&
            text.rfind("[StorageNodeState] Failed to get restore service status for node \"" + stopped + "\": ", 0) ==
                0) {
            ++warnings;
        }
    }
    // One warning each for the timeout and the stopped server, both naming the node's address.
    EXPECT_EQ(warnings, 2);
}

// A picker measures through its proxy, so each proxy setting keeps its own:
// eight closed ports and the fake's live one, asked without a proxy and
// through a proxy no one answers at. Straight, only the live port is
// reached; through the dead proxy nothing is, and the pick is one at
// random. Whichever setting asks first, the other must not inherit its
// picker (each check fails by chance at most once in 9^5).
TEST_F(RestoreServiceFakeTest, EachProxySettingPicksThroughItsOwnPicker) {
    StorageNodeEndpoint endpoint;
    // Ports 2 to 9 are taken as closed, followed by the fake's live TLS port.
    for (int port = 2; port <= 9; ++port) endpoint.AddressList += "127.0.0.1:" + std::to_string(port) + ";";
    endpoint.AddressList += NodeAddress();
    ProxySettings deadProxy;
    deadProxy.m_type = ProxyType::HTTP;
    deadProxy.m_address = "127.0.0.1";
    deadProxy.m_port = 1;
    const RestoreServiceConnectionFactory factory = RestoreServiceConnectionFactory::Default();
    const std::string live = "https://" + NodeAddress() + RestoreServiceConnectionFactory::kEndpointPath;

    int liveThroughDeadProxy = 0;
    for (int round = 0; round < 5; ++round) {
        // Through the dead proxy every address fails, and the pick is random among nine. The live
        // one wins all five rounds only with chance (1/9)^5.
        if (factory.EndpointUrl(endpoint, deadProxy) == live) ++liveThroughDeadProxy;
        // Straight, only the live port answers, so it must be picked every round.
        EXPECT_EQ(factory.EndpointUrl(endpoint, ProxySettings()), live);
    }
    EXPECT_LT(liveThroughDeadProxy, 5);
}

}  // namespace
