#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <json/json.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/util/OtherExceptions.h"
#include "core/util/RetryableActionException.h"
#include "model/VisaInfo.h"
#include "service/json/JsonManagementSessionFactory.h"
#include "service/json/JsonRpcClient.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/core/logging/TlsTestSupport.h"
#include "tests/fakes/FakeServer.h"
#include "tests/service/json/session/SessionCurl.h"
#include "tests/service/json/session/SessionFakeService.h"
#include "tests/support/FakeClock.h"

namespace {

// The fake service on one plain and one TLS port with a test CA; the
// session trusts the CA through the branding pair, as the program trusts
// the service's own certificates.
class JsonSessionFakeTest : public testing::Test {
protected:
    JsonSessionFakeTest() {
        SetUpCurlOnceForSessionTests();
        m_server = StartSessionFakeService(m_folder, 1, m_trusted, m_nodeId);
    }

    std::string TlsAddress() const { return "https://127.0.0.1:" + std::to_string(m_server->TlsPorts()[0]) + "/manserv"; }
    std::string PlainAddress() const { return "http://127.0.0.1:" + std::to_string(m_server->PlainPorts()[0]); }

    std::unique_ptr<ISoapManagementServiceSession> LoggedIn(const std::string& address) {
        JsonManagementSessionFactory factory(MakeJsonApiUrl(address), m_trusted, nullptr);
        auto session = factory.CreateSession();
        std::string authId;
        UserInfo user;
        session->Login("Acme", "admin", "secret", authId, user);
        EXPECT_EQ(user.Id, OptionalValue<int32_t>(3));
        return session;
    }
    void AddRule(const std::string& text) { m_server->Rules().Add(ParseFakeRule(text)); }

    // "method params" of every JSON request the fake logged, in order.
    std::vector<std::string> JsonRequests() {
        m_server->Stop();
        std::vector<std::string> requests;
        std::ifstream log(m_folder.File("requests.jsonl"));
        for (std::string line; std::getline(log, line);) {
            Json::Value entry;
            Json::Reader().parse(line, entry);
            const std::string headers = entry["headers"].asString();
            if (headers.rfind("POST /", 0) != 0 || headers.find("/jsonapi ") > headers.find('\r')) continue;
            const std::string body = entry["body"].asString();
            EXPECT_EQ(body.back(), '\n');
            Json::Value request;
            Json::Reader().parse(body, request);
            Json::StreamWriterBuilder builder;
            builder["indentation"] = "";
            requests.push_back(request["method"].asString() + " " + Json::writeString(builder, request["params"]));
        }
        return requests;
    }

    testsupport::TempFolder m_folder;
    BrandingIdentityPair m_trusted;
    std::unique_ptr<FakeServer> m_server;
    int m_nodeId = 0;
};

// Log in, find the partner's storage and node, report state and software:
// the requests the service receives, params byte for byte.
TEST_F(JsonSessionFakeTest, TheStorageNodeReportsRunOverTls) {
    auto session = LoggedIn(TlsAddress());
    const VisaInfo visa = ParseVisa(session->GetCurrentVisa());
    ASSERT_EQ(visa.PartnerId, 12);
    auto storages = session->EnumerateStorages(visa.PartnerId);
    StorageInfo storage;
    ASSERT_TRUE(storages->Next(storage));
    EXPECT_EQ(GetText(storage.Name), "Main");
    auto nodes = session->EnumerateStorageNodes(storage.Id.Value());
    StorageNodeInfo node;
    ASSERT_TRUE(nodes->Next(node));
    EXPECT_EQ(GetText(node.CommonInfo.Name), "node1");
    StorageNodeStateInfo state;
    state.State = StorageNodeStateSet().Set(StorageNodeState::Online);
    state.UsedStorage = 120;
    state.TotalStorage = 2000;
    state.PrivilegedStorage = 1500;
    session->UpdateStorageNodeState(node.Id.Value(), state);
    StorageNodeStateInfo offline;
    offline.State = StorageNodeStateSet();
    session->UpdateStorageNodeState(node.Id.Value(), offline);
    session->ReportStorageNodeEnvironment({node.Id.Value(), "7.1.0", StorageNodeIntention::InstallSucceeded, {}});
    EXPECT_EQ(m_server->Cloud().StorageNode(m_nodeId)->state, "Offline");
    const std::string id = std::to_string(m_nodeId);
    EXPECT_EQ(JsonRequests(),
              (std::vector<std::string>{
                  R"(Login {"partner":"Acme","password":"secret","username":"admin"})",
                  R"(EnumerateStorages {"partnerId":12})",
                  R"(EnumerateStorageNodes {"storageId":1})",
                  "UpdateStorageNodeState {\"storageNodeId\":" + id +
                      R"(,"storageNodeStateInfo":{"PrivilegedStorage":1500,"State":["Online"],"TotalStorage":2000,"UsedStorage":120}})",
                  "UpdateStorageNodeState {\"storageNodeId\":" + id + R"(,"storageNodeStateInfo":{"State":null}})",
                  "ReportStorageNodeEnvironment {\"storageNodeEnvironmentInfo\":{\"Intention\":\"InstallSucceeded\","
                  "\"StorageNodeId\":" + id + ",\"StorageNodeVersion\":\"7.1.0\"}}",
              }));
}

// The service reads a changing call and drops the kept connection before
// it answers: it may have acted, so the call must not reach it again.
TEST_F(JsonSessionFakeTest, AChangingCallReachesTheServiceOnceWhenItsKeptConnectionDrops) {
    // Plain HTTP: the fake keeps its plain connections alive.
    auto session = LoggedIn(PlainAddress());
    AddRule("UpdateStorageNodeState*1=drop");
    StorageNodeStateInfo state;
    state.State = StorageNodeStateSet().Set(StorageNodeState::Online);
    EXPECT_THROW(session->UpdateStorageNodeState(m_nodeId, state), NoConnectionException);
    // A read after the same drop is simply asked again.
    AddRule("EnumerateStorages*1=drop");
    StorageInfo storage;
    EXPECT_TRUE(session->EnumerateStorages(12)->Next(storage));
    // A refusal of the service's own (503 with its JSON-RPC error) proves
    // the service did not take it: sent again, and said so.
    logtest::DefaultLoggerCapture log(1);
    AddRule(R"(UpdateStorageNodeState*1=http:503:{"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"Busy"}})");
    session->UpdateStorageNodeState(m_nodeId, state);
    ASSERT_EQ(log.Texts().size(), 1u);
    EXPECT_EQ(log.Texts()[0].rfind("JSON-RPC call UpdateStorageNodeState is sent again: the service did not take it.", 0),
              0u)
        << log.Texts()[0];
    std::vector<std::string> methods;
    for (const std::string& request : JsonRequests()) methods.push_back(request.substr(0, request.find(' ')));
    EXPECT_EQ(methods, (std::vector<std::string>{"Login", "UpdateStorageNodeState", "EnumerateStorages",
                                                 "EnumerateStorages", "UpdateStorageNodeState",
                                                 "UpdateStorageNodeState"}));
}

// The JSON-RPC client keeps its connection from call to call. A reply the
// session refuses only once the library has read it whole (no JSON, a
// result of another shape) leaves nothing on it: the next call goes on the
// same connection and reads its own reply.
TEST_F(JsonSessionFakeTest, AReplyRefusedOnceReadWholeLeavesItsConnectionToTheNextCall) {
    // Plain HTTP: the fake keeps its plain connections alive.
    auto session = LoggedIn(PlainAddress());
    for (const char* rule : {"EnumerateStorages*1=raw:not json", R"(EnumerateStorages*1=raw:{"result":{"result":{"Id":1}}})"}) {
        SCOPED_TRACE(rule);
        AddRule(rule);
        EXPECT_THROW(session->EnumerateStorages(12), Exception);
        StorageInfo storage;
        EXPECT_TRUE(session->EnumerateStorages(12)->Next(storage));
    }
    session.reset();
    m_server->Stop();
    std::vector<int> connections;
    std::ifstream log(m_folder.File("requests.jsonl"));
    for (std::string line; std::getline(log, line);) {
        Json::Value entry;
        Json::Reader().parse(line, entry);
        connections.push_back(entry["connection"].asInt());
    }
    ASSERT_EQ(connections.size(), 5u);  // the log-in and four calls
    EXPECT_EQ(connections, std::vector<int>(5, connections[0]));
}

// A reply that trickles in a few bytes at a time is a lost connection once
// too few bytes came in the low-speed interval.
TEST_F(JsonSessionFakeTest, ATricklingReplyEndsTheCall) {
    JsonRpcConnectionSettings settings;
    settings.url = MakeJsonApiUrl(PlainAddress());
    settings.stallSeconds = 1;
    settings.lowSpeedBytes = 1000;
    const auto client = CreateCurlJsonRpcClient(settings);
    AddRule("Login=trickle:500");
    const auto start = std::chrono::steady_clock::now();
    Json::Value result;
    try {
        client->Call("Login", Json::Value(Json::objectValue), result);
        ADD_FAILURE() << "the trickle was taken for a reply";
    } catch (const NoConnectionException& failure) {
        EXPECT_EQ(failure.Code(), 201) << failure.what();
    }
    // A hang guard: the fake trickles for two minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_F(JsonSessionFakeTest, AnUntrustedServerIsRefused) {
    JsonManagementSessionFactory factory(MakeJsonApiUrl(TlsAddress()), BrandingIdentityPair(), nullptr);
    auto session = factory.CreateSession();
    std::string authId;
    UserInfo user;
    EXPECT_THROW(session->Login("Acme", "admin", "secret", authId, user), Exception);
    EXPECT_TRUE(JsonRequests().empty());
}

// Faults the fake injects, and what the caller sees.
TEST_F(JsonSessionFakeTest, InjectedFaultsReachTheCallerAsTheirExceptions) {
    struct Case {
        const char* rule;
        int32_t code;  // 0: the call succeeds
        const char* text;
    };
    const Case cases[] = {
        {"EnumerateStorages*2=drop", 0, ""},
        {"EnumerateStorages*2=http:503", 0, ""},
        {"EnumerateStorages*1=slow:200", 0, ""},
        {"EnumerateStorages*1=http:404", 219, "The service answered HTTP 404 (Not Found)"},
        {"EnumerateStorages*1=raw:not json", 211, "Protocol error: Parse error: Unable to parse reply"},
        {R"(EnumerateStorages*1=raw:{"jsonrpc":"2.0","id":1})", 211, "Protocol error: Malformed result"},
        {R"(EnumerateStorages*1=raw:{"error":{"code":-32601,"message":"EnumerateStorages"}})", 211,
         "Protocol error: Method not found: EnumerateStorages"},
        {R"(EnumerateStorages*1=raw:{"error":{"code":-32602}})", 211, "Protocol error: Invalid params"},
        {R"(EnumerateStorages*1=raw:{"result":{"result":{"Id":1}}})", 105,
         "JsonRpc: Key \"result\" was not parsed: JsonRpc: Array value is expected."},
        {R"(EnumerateStorages*1=raw:{"result":{"result":[{"Id":"1"}]}})", 105,
         "JsonRpc: Key \"result\" was not parsed: JsonRpc: Key \"Id\" was not parsed: Type is not convertible to int"},
        {"EnumerateStorages*1=server-fault:405:fraud", 405, "fraud"},
        {"EnumerateStorages*1=server-fault:1234:refused", 1234, "refused"},
    };
    auto session = LoggedIn(PlainAddress());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        AddRule(c.rule);
        try {
            auto storages = session->EnumerateStorages(12);
            StorageInfo storage;
            EXPECT_TRUE(storages->Next(storage));
            EXPECT_EQ(c.code, 0);
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), c.code);
            EXPECT_STREQ(failure.what(), c.text);
        }
        m_server->Rules().Clear();
    }
}

TEST_F(JsonSessionFakeTest, VisasAreKeptRenewedAndRegained) {
    auto session = LoggedIn(PlainAddress());
    const std::string first = session->GetCurrentVisa();
    session->EnumerateStorages(12);
    const std::string second = session->GetCurrentVisa();
    EXPECT_NE(second, first);
    AddRule("EnumerateStorages*1=no-visa");
    session->EnumerateStorages(12);
    EXPECT_EQ(session->GetCurrentVisa(), second);
    // The service forgets every visa: one re-login, then the call again.
    m_server->Cloud().ExpireVisas();
    StorageInfo storage;
    EXPECT_TRUE(session->EnumerateStorages(12)->Next(storage));
    const auto requests = JsonRequests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[4].rfind("Login ", 0), 0u);
    EXPECT_EQ(requests[5].rfind("EnumerateStorages ", 0), 0u);
}

// A command that logged in over SOAP goes on over JSON with the same visa
// at the same server address.
TEST_F(JsonSessionFakeTest, AVisaFromTheSoapLogInServesJson) {
    const std::optional<FakeUser> admin = m_server->Cloud().CheckLogin("Acme", "admin", "secret");
    ASSERT_TRUE(admin);
    const std::string soapVisa = m_server->Cloud().IssueVisa(*admin);
    JsonManagementSessionFactory factory(MakeJsonApiUrl(TlsAddress()), m_trusted, nullptr);
    auto session = factory.CreateSessionWithVisa(soapVisa);
    StorageInfo storage;
    EXPECT_TRUE(session->EnumerateStorages(12)->Next(storage));
    EXPECT_NE(session->GetCurrentVisa(), soapVisa);
    EXPECT_EQ(JsonRequests(), std::vector<std::string>{R"(EnumerateStorages {"partnerId":12})"});
}

// A loopback port nobody listens on: connections to it are refused.
int ClosedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe);
    return ntohs(address.sin_port);
}

// Given several management nodes, a call that one cannot serve goes on to
// the next, each node's endpoint below its own path; the node that served
// keeps serving. No node left: the service is unavailable.
TEST_F(JsonSessionFakeTest, CallsFailOverBetweenManagementNodes) {
    FakeClock clock;
    const ScopedClock scope(clock);
    const std::string dead = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/a";
    JsonManagementSessionFactory factory(MakeJsonApiUrls(dead + ";" + PlainAddress() + "/b"), m_trusted, nullptr);
    auto session = factory.CreateSession();
    std::string authId;
    UserInfo user;
    session->Login("Acme", "admin", "secret", authId, user);
    EXPECT_EQ(user.Id, OptionalValue<int32_t>(3));
    const size_t waitsOnTheDeadNode = clock.Sleeps().size();
    EXPECT_EQ(waitsOnTheDeadNode, JsonManagementServiceSession::kAttempts - 1);
    StorageInfo storage;
    EXPECT_TRUE(session->EnumerateStorages(12)->Next(storage));
    EXPECT_EQ(clock.Sleeps().size(), waitsOnTheDeadNode);

    AddRule("EnumerateStorages*1=server-fault:6305:Database revision does not fit");
    try {
        session->EnumerateStorages(12);
        ADD_FAILURE() << "no failure";
    } catch (const ManagementServiceUnavailableException& failure) {
        EXPECT_EQ(std::string(failure.what()).rfind("Management service unavailable. Error: ", 0), 0u)
            << failure.what();
    }
    // The dead node was tried again and given up; the live one is back in turn.
    EXPECT_TRUE(session->EnumerateStorages(12)->Next(storage));
    EXPECT_EQ(JsonRequests(), (std::vector<std::string>{
                                  R"(Login {"partner":"Acme","password":"secret","username":"admin"})",
                                  R"(EnumerateStorages {"partnerId":12})",
                                  R"(EnumerateStorages {"partnerId":12})",
                                  R"(EnumerateStorages {"partnerId":12})",
                              }));
}

}  // namespace
