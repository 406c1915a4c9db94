// Management nodes that end their JSON-RPC reply early: the fake service
// on two plain and two TLS ports carries out the call, then sends part of
// its reply (half its HTTP head, its head and half its body, half its last
// chunk, or, with neither a length nor chunks, half its body) and ends the
// connection with a FIN, a reset or a TLS close (a FIN on a plain port). A
// read is answered by the other node; a changing call arrives once and
// says that it may have been carried out.
#include <gtest/gtest.h>
#include <json/json.h>

#include <fstream>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "core/config/ManagementStallLimit.h"
#include "core/util/RetryableActionException.h"
#include "net/management/StalledManagementNodes.h"
#include "service/json/JsonManagementSessionFactory.h"
#include "tests/core/logging/TlsTestSupport.h"
#include "tests/fakes/FakeServer.h"
#include "tests/service/json/session/SessionCurl.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TempFolder.h"

namespace {

struct JsonCutCase {
    bool tls;
    const char* point;
    const char* ending;
};

void PrintTo(const JsonCutCase& c, std::ostream* out) {
    *out << (c.tls ? "TLS" : "plain") << ", cut in " << c.point << ", ended by " << c.ending;
}

std::string JsonCutCaseName(const testing::TestParamInfo<JsonCutCase>& info) {
    std::string name = std::string(info.param.tls ? "tls_" : "plain_") + info.param.point + "_" + info.param.ending;
    for (char& c : name) c = c == '-' ? '_' : c;
    return name;
}

std::vector<JsonCutCase> JsonCutCases() {
    std::vector<JsonCutCase> cases;
    for (bool tls : {true, false}) {
        for (const char* point : {"head", "body", "chunks", "unframed"}) {
            for (const char* ending : {"fin", "rst", "tls-close"}) {
                // A TLS close on a plain port is a FIN.
                if (tls || std::string(ending) != "tls-close") cases.push_back({tls, point, ending});
            }
        }
    }
    return cases;
}

class JsonSessionCutReplyTest : public testing::TestWithParam<JsonCutCase> {
protected:
    JsonSessionCutReplyTest() {
        SetUpCurlOnceForSessionTests();
        SetManagementStallSecondsForTesting(5);
        ForgetStalledManagementNodes();
        const ServerPki pki = NewServerPki();
        m_trusted.first = pki.caPem;
        std::ofstream(m_folder.File("server.pem")) << pki.serverPem;
        FakeServerOptions options;
        options.plainPorts = 2;
        options.tlsPorts = 2;
        options.keyFile = m_folder.File("server.pem");
        options.requestLogFile = m_folder.File("requests.jsonl");
        m_server = std::make_unique<FakeServer>(options);
        FakeStorageNode node;
        node.storageId = m_server->Cloud().AddStorage(FakeStorage{0, "Default", 12, 1});
        node.name = "node1";
        node.host = "node1.test:443";
        m_nodeId = m_server->Cloud().AddStorageNode(node);
    }

    ~JsonSessionCutReplyTest() override {
        m_server->Stop();
        ForgetStalledManagementNodes();
        SetManagementStallSecondsForTesting(0);
    }

    const std::vector<int>& Ports() const { return GetParam().tls ? m_server->TlsPorts() : m_server->PlainPorts(); }

    std::unique_ptr<ISoapManagementServiceSession> LoggedInSession() {
        const std::string scheme = GetParam().tls ? "https://" : "http://";
        std::string text;
        for (int port : Ports()) text += (text.empty() ? "" : ",") + scheme + "127.0.0.1:" + std::to_string(port);
        auto session = JsonManagementSessionFactory(MakeJsonApiUrls(text), m_trusted, nullptr).CreateSession();
        std::string authId;
        UserInfo user;
        session->Login("Acme", "admin", "secret", authId, user);
        return session;
    }

    // Every reply of the method on the first node cut as the case says.
    void CutOnFirstNode(const std::string& method) {
        m_server->Rules().Add(ParseFakeRule(method + "@" + std::to_string(Ports()[0]) + "=cut:" + GetParam().point +
                                            ":" + GetParam().ending));
    }

    // The index of the node each request of the method went to, complete
    // once the server stopped.
    std::vector<size_t> NodesOf(const std::string& method) {
        m_server->Stop();
        std::vector<size_t> nodes;
        std::ifstream log(m_folder.File("requests.jsonl"));
        for (std::string line; std::getline(log, line);) {
            Json::Value entry;
            Json::Value request;
            Json::Reader().parse(line, entry);
            Json::Reader().parse(entry["body"].asString(), request);
            if (request["method"].asString() != method) continue;
            for (size_t node = 0; node < Ports().size(); ++node) {
                if (entry["port"].asInt() == Ports()[node]) nodes.push_back(node);
            }
        }
        return nodes;
    }

    // The retries wait on a clock of their own.
    ScopedFakeClock m_clock;
    testsupport::TempFolder m_folder;
    BrandingIdentityPair m_trusted;
    std::unique_ptr<FakeServer> m_server;
    int m_nodeId = 0;
};

}  // namespace

// A read cut short on every attempt is asked again on the first node, then
// answered by the second.
TEST_P(JsonSessionCutReplyTest, AReadIsAnsweredByTheOtherNode) {
    auto session = LoggedInSession();
    CutOnFirstNode("EnumerateStorages");
    StorageInfo storage;
    try {
        EXPECT_TRUE(session->EnumerateStorages(12)->Next(storage));
    } catch (const std::exception& failure) {
        ADD_FAILURE() << failure.what();
    }
    const std::vector<size_t> nodes = NodesOf("EnumerateStorages");
    ASSERT_GE(nodes.size(), 2u);
    EXPECT_EQ(std::vector<size_t>(nodes.begin(), nodes.end() - 1), std::vector<size_t>(nodes.size() - 1, 0));
    EXPECT_EQ(nodes.back(), 1u);
}

// A changing call cut short was carried out by the node: it is sent once,
// and the lost connection says that it may have been carried out.
TEST_P(JsonSessionCutReplyTest, AChangingCallArrivesOnceAndSaysItMayHaveBeenMade) {
    auto session = LoggedInSession();
    CutOnFirstNode("UpdateStorageNodeState");
    StorageNodeStateInfo state;
    state.State = StorageNodeStateSet().Set(StorageNodeState::Online);
    try {
        session->UpdateStorageNodeState(m_nodeId, state);
        ADD_FAILURE() << "the cut call succeeded";
    } catch (const NoConnectionException& failure) {
        EXPECT_NE(std::string(failure.what()).find("may have been carried out, so it is not sent again"),
                  std::string::npos)
            << failure.what();
    } catch (const std::exception& failure) {
        ADD_FAILURE() << "not a lost connection: " << failure.what();
    }
    EXPECT_EQ(m_server->Cloud().StorageNode(m_nodeId)->state, "Online");
    EXPECT_EQ(NodesOf("UpdateStorageNodeState"), std::vector<size_t>{0});
}

INSTANTIATE_TEST_SUITE_P(Cuts, JsonSessionCutReplyTest, testing::ValuesIn(JsonCutCases()), JsonCutCaseName);
