// The JSON session over several management nodes when one stalls: the
// fake service on three TLS ports, a silent or handshake-silent first node,
// the stall limit shortened to 5 s through its process-wide setting (it
// applies to the node that answers too, which a loaded machine must not
// slow past it).
#include <gtest/gtest.h>
#include <json/json.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/config/ManagementStallLimit.h"
#include "core/logging/LogLevel.h"
#include "core/util/RetryableActionException.h"
#include "net/http/CurlHttpClient.h"
#include "net/http/TextRequests.h"
#include "net/http/TransferTimedOutException.h"
#include "net/management/StalledManagementNodes.h"
#include "service/json/JsonManagementSessionFactory.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/core/logging/TlsTestSupport.h"
#include "tests/fakes/FakeServer.h"
#include "tests/service/json/session/SessionCurl.h"
#include "tests/service/json/session/SessionFakeService.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SilentListener.h"
#include "tests/support/TempFolder.h"

namespace {

class JsonSessionFailOverTest : public testing::Test {
protected:
    JsonSessionFailOverTest() {
        SetUpCurlOnceForSessionTests();
        SetManagementStallSecondsForTesting(5);
        ForgetStalledManagementNodes();
        m_server = StartSessionFakeService(m_folder, 3, m_trusted, m_nodeId);
    }

    ~JsonSessionFailOverTest() override {
        m_server->Stop();
        ForgetStalledManagementNodes();
        SetManagementStallSecondsForTesting(0);
    }

    std::string Node(size_t index) const { return "127.0.0.1:" + std::to_string(m_server->TlsPorts()[index]); }

    // A factory over the given addresses, in that order.
    JsonManagementSessionFactory Factory(const std::vector<std::string>& addresses) {
        std::string text;
        for (const std::string& address : addresses) text += (text.empty() ? "" : ",") + address;
        return JsonManagementSessionFactory(MakeJsonApiUrls(text), m_trusted, nullptr);
    }

    // Held until the server stops at the end of the case.
    void Silence(size_t node) { Stall("*", node); }
    void Stall(const std::string& method, size_t node) {
        m_server->Rules().Add(ParseFakeRule(method + "@" + Port(node) + "=slow:120000"));
    }
    void Refuse(const std::string& method, size_t node) {
        m_server->Rules().Add(ParseFakeRule(method + "@" + Port(node) + "=http:503"));
    }
    std::string Port(size_t node) const { return std::to_string(m_server->TlsPorts()[node]); }

    // The JSON methods each TLS port received, complete once the server stopped.
    std::vector<std::vector<std::string>> MethodsByNode() {
        m_server->Stop();
        std::vector<std::vector<std::string>> methods(m_server->TlsPorts().size());
        std::ifstream log(m_folder.File("requests.jsonl"));
        for (std::string line; std::getline(log, line);) {
            Json::Value entry;
            Json::Reader().parse(line, entry);
            Json::Value request;
            Json::Reader().parse(entry["body"].asString(), request);
            for (size_t node = 0; node < methods.size(); ++node) {
                if (entry["port"].asInt() == m_server->TlsPorts()[node]) {
                    methods[node].push_back(request["method"].asString());
                }
            }
        }
        return methods;
    }

    static void LogIn(ISoapManagementServiceSession& session) {
        std::string authId;
        UserInfo user;
        session.Login("Acme", "admin", "secret", authId, user);
    }

    // The retry waits on a clock of their own; the stalls are the peers' real ones.
    ScopedFakeClock m_clock;
    testsupport::TempFolder m_folder;
    BrandingIdentityPair m_trusted;
    std::unique_ptr<FakeServer> m_server;
    int m_nodeId = 0;
};

using Methods = std::vector<std::string>;

}  // namespace

// A silent first node costs one stall, not one per attempt; the session
// made next asks it last and never waits on it again.
TEST_F(JsonSessionFailOverTest, ASilentNodeCostsOneStallForTheWholeProcess) {
    Silence(0);
    logtest::DefaultLoggerCapture log(LogLevel::Warning);
    auto factory = Factory({Node(0), Node(1)});
    auto first = factory.CreateSession();
    LogIn(*first);
    StorageInfo storage;
    EXPECT_TRUE(first->EnumerateStorages(12)->Next(storage));
    auto second = factory.CreateSessionWithVisa(first->GetCurrentVisa());
    EXPECT_TRUE(second->EnumerateStorages(12)->Next(storage));
    const auto methods = MethodsByNode();
    EXPECT_EQ(methods[0], Methods{"Login"});
    EXPECT_EQ(methods[1], (Methods{"Login", "EnumerateStorages", "EnumerateStorages"}));
    size_t failures = 0;
    for (const std::string& text : log.Texts()) {
        failures += text.find("Operation [Login] failed for node https://" + Node(0) + "/jsonapi") == 0;
    }
    EXPECT_EQ(failures, 1u);
}

// How many warnings say that the log-in left the node for the reason given.
size_t LoginFailuresFor(const logtest::DefaultLoggerCapture& log, const std::string& node, const std::string& reason) {
    size_t count = 0;
    for (const std::string& text : log.Texts()) {
        count += text == "Operation [Login] failed for node https://" + node + "/jsonapi. Error: " + reason;
    }
    return count;
}

// A node that takes the connection but never completes the TLS handshake
// is one stall too: the call goes to the next node after one connect,
// which waited out the connect limit (5 s with a 5 s stall) and says so.
TEST_F(JsonSessionFailOverTest, AHandshakeThatNeverEndsCostsOneConnect) {
    logtest::DefaultLoggerCapture log(LogLevel::Warning);
    testsupport::SilentListener frozen;
    auto session = Factory({frozen.Address(), Node(0)}).CreateSession();
    LogIn(*session);
    EXPECT_EQ(frozen.TakeConnections(), 1);
    EXPECT_TRUE(ManagementNodeHasStalled(NetworkAddress::Parse(frozen.Address())));
    EXPECT_EQ(MethodsByNode()[0], Methods{"Login"});
    EXPECT_EQ(LoginFailuresFor(log, frozen.Address(),
                               "Timeout was reached: the connection and its TLS handshake were not completed in 5 s"),
              1u)
        << testing::PrintToString(log.Texts());
}

// The connect with its TLS handshake ends at the connect limit (10 s), not
// at a stall: with the stall far above it, the call leaves the node that
// never says a word well within the hang guard, naming that limit.
TEST_F(JsonSessionFailOverTest, AHandshakeThatNeverEndsEndsAtTheConnectLimit) {
    SetManagementStallSecondsForTesting(600);
    logtest::DefaultLoggerCapture log(LogLevel::Warning);
    testsupport::SilentListener frozen;
    auto session = Factory({frozen.Address(), Node(0)}).CreateSession();
    bool loggedIn = false;
    EXPECT_TRUE(frozen.EndsWithin(std::chrono::seconds(120), [&] {
        try {
            LogIn(*session);
            loggedIn = true;
        } catch (const std::exception& failure) {
            ADD_FAILURE() << failure.what();
        }
    }));
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(LoginFailuresFor(log, frozen.Address(),
                               "Timeout was reached: the connection and its TLS handshake were not completed in 10 s"),
              1u)
        << testing::PrintToString(log.Texts());
}

// A node that served the log-in, then fails every TLS handshake (with an
// alert, or by hanging up before it): a changing call on a new connection
// never left, so it goes to the next node, arrives there once, and the log
// says why the first node was left.
TEST_F(JsonSessionFailOverTest, AChangingCallWhoseHandshakeFailsGoesToTheNextNodeOnce) {
    for (const char* turn : {"end-handshakes", "hang-up"}) {
        SCOPED_TRACE(turn);
        m_server = StartSessionFakeService(m_folder, 2, m_trusted, m_nodeId);
        ForgetStalledManagementNodes();
        m_server->Rules().Add(ParseFakeRule(std::string("Login*1=") + turn));
        logtest::DefaultLoggerCapture log(LogLevel::Warning);
        auto session = Factory({Node(0), Node(1)}).CreateSession();
        LogIn(*session);
        StorageNodeStateInfo state;
        state.State = StorageNodeStateSet().Set(StorageNodeState::Online);
        EXPECT_NO_THROW(session->UpdateStorageNodeState(m_nodeId, state));
        EXPECT_EQ(m_server->Cloud().StorageNode(m_nodeId)->state, "Online");
        const auto methods = MethodsByNode();
        EXPECT_EQ(methods[0], Methods{"Login"});
        EXPECT_EQ(methods[1], Methods{"UpdateStorageNodeState"});
        size_t said = 0;
        for (const std::string& text : log.Texts()) {
            said += text.rfind("Operation [UpdateStorageNodeState] failed for node https://" + Node(0) +
                                   "/jsonapi. Error: SSL connect error: the TLS handshake failed, so the request "
                                   "was not sent",
                               0) == 0;
        }
        EXPECT_EQ(said, 1u) << testing::PrintToString(log.Texts());
        std::filesystem::remove(m_folder.File("requests.jsonl"));
    }
}

// A changing call that stalls after it was sent may have been carried
// out: no other node gets it, and the error says why.
TEST_F(JsonSessionFailOverTest, AStalledChangingCallIsNotSentAgainAndSaysSo) {
    auto session = Factory({Node(0), Node(1)}).CreateSession();
    LogIn(*session);
    m_server->Rules().Add(ParseFakeRule("UpdateStorageNodeState*1=slow:120000"));
    StorageNodeStateInfo state;
    state.State = StorageNodeStateSet().Set(StorageNodeState::Online);
    try {
        session->UpdateStorageNodeState(m_nodeId, state);
        ADD_FAILURE() << "the stalled call succeeded";
    } catch (const NoConnectionException& failure) {
        EXPECT_EQ(failure.Code(), 201);
        EXPECT_NE(std::string(failure.what()).find("JSON-RPC call UpdateStorageNodeState: Timeout was reached"),
                  std::string::npos)
            << failure.what();
        EXPECT_NE(std::string(failure.what()).find("may have been carried out, so it is not sent again"),
                  std::string::npos)
            << failure.what();
    }
    const auto methods = MethodsByNode();
    EXPECT_EQ(methods[0], (Methods{"Login", "UpdateStorageNodeState"}));
    EXPECT_TRUE(methods[1].empty());
}

// The budget ends the retries on a node, not the first visit of the
// others: with it spent at once, a refusing first node still gives way to
// the second.
TEST_F(JsonSessionFailOverTest, EveryNodeIsAskedOnceAfterTheBudgetIsSpent) {
    m_server->Rules().Add(ParseFakeRule("Login@" + std::to_string(m_server->TlsPorts()[0]) + "=http:503"));
    auto session = Factory({Node(0), Node(1)}).CreateSession();
    dynamic_cast<JsonManagementServiceSession&>(*session).SetFailOverBudget(std::chrono::milliseconds(0));
    LogIn(*session);
    const auto methods = MethodsByNode();
    EXPECT_EQ(methods[0], Methods{"Login"});
    EXPECT_EQ(methods[1], Methods{"Login"});
}

// A reply of bounded size has a time limit of its own: a peer trickling
// above the low-speed limit does not hold the request past it.
TEST_F(JsonSessionFailOverTest, ARequestTimeLimitEndsATrickleAboveTheSpeedFloor) {
    auto connection = std::make_shared<HttpConnectionSettings>(ProxySettings(), m_trusted, false,
                                                               ClientCertificateFiles{});
    // A floor of 1 byte a second: the trickle's 20 stay above it.
    connection->m_stallTimeout = 30;
    connection->m_lowSpeedBytes = 30;
    CurlHttpClient client(connection, {}, TlsVerificationMode::NoVerification);
    const auto request = client.CreateRequest("", "", Fraction(0, 1), true);
    m_server->Rules().Add(ParseFakeRule("Login=trickle:50"));
    TextRequestOptions options;
    options.timeLimitSeconds = 1;
    std::string reply;
    HttpResponse response;
    const std::string body = R"({"jsonrpc":"2.0","method":"Login","params":{},"id":1,"visa":""})";
    EXPECT_THROW(PostTextWithHeaders(*request, "https://" + Node(0) + "/jsonapi", body, HttpHeaderMap(), reply,
                                     response, options),
                 TransferTimedOutException);
}

// A changing call that stalls fails to the caller, yet the session leaves
// the node: the next account of an import goes to the other node instead
// of stalling where the first one did.
TEST_F(JsonSessionFailOverTest, AStalledChangingCallLeavesItsNodeForTheNextCall) {
    m_server->JsonTable().Answer("AddAccount", R"({"result":{"Id":9,"Name":"dev2"}})");
    Stall("AddAccount", 0);
    auto session = Factory({Node(0), Node(1)}).CreateSession();
    LogIn(*session);
    const AccountInfo account;
    EXPECT_THROW(session->AddAccount(account, nullptr, nullptr), NoConnectionException);
    EXPECT_EQ(session->AddAccount(account, nullptr, nullptr).Id, 9);
    const auto methods = MethodsByNode();
    EXPECT_EQ(methods[0], (Methods{"Login", "AddAccount"}));
    EXPECT_EQ(methods[1], Methods{"AddAccount"});
}

// A node that stalled goes behind the others for the rest of the session:
// when a later call leaves the node that serves, it tries the nodes that
// never stalled before the one that did.
TEST_F(JsonSessionFailOverTest, ANodeThatStalledIsAskedLastByTheOpenSession) {
    Silence(0);
    Refuse("EnumerateStorages", 1);
    Refuse("EnumerateStorageNodes", 2);
    auto session = Factory({Node(0), Node(1), Node(2)}).CreateSession();
    LogIn(*session);
    StorageInfo storage;
    EXPECT_TRUE(session->EnumerateStorages(12)->Next(storage));
    StorageNodeInfo node;
    EXPECT_TRUE(session->EnumerateStorageNodes(1)->Next(node));
    const auto methods = MethodsByNode();
    EXPECT_EQ(methods[0], Methods{"Login"});
    EXPECT_EQ(methods[1], (Methods{"Login", "EnumerateStorages", "EnumerateStorages", "EnumerateStorages",
                                   "EnumerateStorages", "EnumerateStorages", "EnumerateStorageNodes"}));
}
