#include <gtest/gtest.h>
#include <json/reader.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/config/NotImplementedException.h"
#include "core/util/OtherExceptions.h"
#include "core/util/RetryableActionException.h"
#include "model/json/JsonValues.h"
#include "service/json/JsonManagementServiceSession.h"
#include "service/json/JsonManagementSessionFactory.h"
#include "tests/model/LogCapture.h"
#include "tests/service/json/ScriptedHttpRequest.h"
#include "tests/support/FakeClock.h"

namespace {

struct CountingObserver : IManagementLoginObserver {
    int logins = 0;
    void OnLogin() override { ++logins; }
};

class JsonSessionTest : public testing::Test {
protected:
    std::unique_ptr<JsonManagementServiceSession> MakeSession(const std::string& visa = "") {
        return std::make_unique<JsonManagementServiceSession>(
            std::make_unique<JsonRpcClient>("https://mgmt.test/jsonapi", std::make_unique<ScriptedHttpRequest>(m_shared),
                                            0),
            visa, &m_observer);
    }
    void Script(std::vector<ScriptedHttpRequest::Step> steps) {
        for (auto& step : steps) m_shared->script.push_back(std::move(step));
    }
    // Each request's method and params, compact.
    std::vector<std::string> Sent() const {
        std::vector<std::string> sent;
        for (const std::string& body : m_shared->bodies) {
            Json::Value request;
            Json::Reader().parse(body, request);
            sent.push_back(request["method"].asString() + " " + request["visa"].asString() + " " +
                           JsonSerialization::WriteCompactText(request["params"]));
            sent.back().pop_back();
        }
        return sent;
    }
    void LogIn(JsonManagementServiceSession& session) {
        Script({ServeJson(R"({"result":{"result":{"Id":3,"PartnerId":12,"Name":"admin"}},"visa":"12-3-2-0-1000-a-b-c-d-e"})")});
        std::string authId;
        UserInfo user;
        EXPECT_EQ(session.Login("Acme", "admin", "secret", authId, user), 0);
        EXPECT_EQ(user.Id, OptionalValue<int32_t>(3));
        m_loginSent = Sent();
        m_shared->bodies.clear();
    }

    std::shared_ptr<ScriptedHttpRequest::Shared> m_shared = std::make_shared<ScriptedHttpRequest::Shared>();
    CountingObserver m_observer;
    std::vector<std::string> m_loginSent;
    FakeClock m_clock;
    ScopedClock m_clockScope{m_clock};
};

TEST_F(JsonSessionTest, LoginSendsTheCredentialsAndKeepsTheVisa) {
    auto session = MakeSession();
    LogIn(*session);
    EXPECT_EQ(m_observer.logins, 1);
    EXPECT_EQ(session->GetCurrentVisa(), "12-3-2-0-1000-a-b-c-d-e");
    EXPECT_EQ(m_shared->urls.at(0), "https://mgmt.test/jsonapi");

    auto fresh = MakeSession();
    Script({ServeJson(R"({"result":{},"visa":"7-8-1"})")});
    std::string authId;
    UserInfo user;
    fresh->Login("P", "U", "", authId, user);
    EXPECT_EQ(m_loginSent,
              std::vector<std::string>{R"(Login  {"partner":"Acme","password":"secret","username":"admin"})"});
    EXPECT_EQ(Sent(), std::vector<std::string>{R"(Login  {"partner":"P","password":"","username":"U"})"});
    EXPECT_EQ(user, UserInfo());

    // A visa without partner and user ids is refused, not read as partner 0.
    for (const char* visa : {"", "garbage", "0-3-2-x"}) {
        auto session = MakeSession();
        Script({ServeJson(std::string(R"({"result":{},"visa":")") + visa + "\"}")});
        EXPECT_THROW(session->Login("P", "U", "", authId, user), SpecificException<106>) << visa;
    }
    EXPECT_EQ(m_observer.logins, 2);
}

// The main road's requests, params byte for byte.
TEST_F(JsonSessionTest, StorageOperationsSendTheirParams) {
    auto session = MakeSession("v");
    StorageNodeStateInfo online;
    online.State = StorageNodeStateSet().Set(StorageNodeState::Online);
    online.UsedStorage = 120;
    online.TotalStorage = 2000;
    online.PrivilegedStorage = 1500;
    StorageNodeStateInfo offline;
    offline.State = StorageNodeStateSet();
    session->EnumerateStorages(17);
    session->EnumerateStorageNodes(5);
    session->UpdateStorageNodeState(17, online);
    session->UpdateStorageNodeState(17, offline);
    session->UpdateStorageNodeState(17, StorageNodeStateInfo());
    session->ReportStorageNodeEnvironment({9, "7.1", StorageNodeIntention::UpdateSucceeded, {}});
    session->EnumerateStorageNodesByAccountId({9, 4});
    session->EnumerateStorageNodesByAccountId({});
    session->EnumerateAllStorageNodes();
    session->ReserveStorageOnAccountNode("g", 3);
    session->RelocateAccountNode(1, 2, 3);
    session->GetStorageInfoByName(17, "Main");
    EXPECT_EQ(Sent(), (std::vector<std::string>{
                          R"(EnumerateStorages v {"partnerId":17})",
                          R"(EnumerateStorageNodes v {"storageId":5})",
                          R"(UpdateStorageNodeState v {"storageNodeId":17,"storageNodeStateInfo":{"PrivilegedStorage":1500,"State":["Online"],"TotalStorage":2000,"UsedStorage":120}})",
                          R"(UpdateStorageNodeState v {"storageNodeId":17,"storageNodeStateInfo":{"State":null}})",
                          R"(UpdateStorageNodeState v {"storageNodeId":17,"storageNodeStateInfo":null})",
                          R"(ReportStorageNodeEnvironment v {"storageNodeEnvironmentInfo":{"Intention":"UpdateSucceeded","StorageNodeId":9,"StorageNodeVersion":"7.1"}})",
                          R"(EnumerateStorageNodesByAccountId v {"accounts":[4,9]})",
                          R"(EnumerateStorageNodesByAccountId v {"accounts":null})",
                          R"(EnumerateAllStorageNodes v null)",
                          R"(ReserveStorageOnAccountNode v {"nodeGuid":"g","reservedSize":3})",
                          R"(RelocateAccountNode v {"accountId":1,"fromStorageNodeId":2,"toStorageNodeId":3})",
                          R"(GetStorageInfoByName v {"name":"Main","partnerId":17})",
                      }));
}

TEST_F(JsonSessionTest, RepliesAreReadIntoRecordsAndLists) {
    auto session = MakeSession("v");
    Script({ServeJson(R"({"result":{"result":[{"Id":5,"Name":"S1","PartnerId":17},{"Id":6,"Name":null}]}})"),
            ServeJson(R"({"result":{"result":[]}})"), ServeJson(R"({"result":{"result":null}})"),
            ServeJson(R"({"result":{}})"), ServeJson(R"({"result":{"result":{}}})"),
            ServeJson(R"({"result":{"result":[1,"x"]}})")});
    auto storages = session->EnumerateStorages(17);
    StorageInfo storage;
    ASSERT_TRUE(storages->Next(storage));
    EXPECT_EQ(GetText(storage.Name), "S1");
    ASSERT_TRUE(storages->Next(storage));
    EXPECT_FALSE(storage.Name.IsPresent());
    EXPECT_FALSE(storages->Next(storage));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(session->EnumerateStorageNodes(1)->Next(*std::make_unique<StorageNodeInfo>()));
    EXPECT_EQ(session->GetStorageNodeInfo(4), StorageNodeInfo());
    try {
        session->EnumerateEverHostedAccounts(4);
        ADD_FAILURE();
    } catch (const SpecificException<105>& failure) {
        EXPECT_STREQ(failure.what(), "JsonRpc: Key \"result\" was not parsed: Type is not convertible to int");
    }
}

TEST_F(JsonSessionTest, ReplyShapesThatAreNoResultFail) {
    struct Case {
        const char* name;
        const char* reply;
        int32_t code;
        const char* text;
    };
    const Case cases[] = {
        {"list is an object", R"({"result":{"result":{}}})", 105,
         "JsonRpc: Key \"result\" was not parsed: JsonRpc: Array value is expected."},
        {"result is an array", R"({"result":[]})", 105,
         "JSON-RPC call AddStorage: JsonRpc: Key \"result\" was not parsed: json is not an object; the request may "
         "have been carried out, so it is not sent again."},
        {"no new id", R"({"result":{}})", 211,
         "JSON-RPC call AddStorage: Protocol error: Malformed result; the request may have been carried out, so "
         "it is not sent again."},
        // A reply of the service that cannot be read: the storage may have
        // been added.
        {"no result at all", R"({"visa":"x"})", 211,
         "JSON-RPC call AddStorage: Protocol error: Malformed result; the request may have been carried out, so "
         "it is not sent again."},
        {"method not found", R"({"error":{"code":-32601,"message":"AddStorage"}})", 211,
         "Protocol error: Method not found: AddStorage"},
        {"not JSON", "<html/>", 211,
         "JSON-RPC call AddStorage: Protocol error: Parse error: Unable to parse reply; the request may have been "
         "carried out, so it is not sent again."},
        {"fraud visa", R"({"error":{"code":-32603,"message":"fraud","data":405}})", 405, "fraud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = MakeSession("v");
        Script({ServeJson(c.reply)});
        try {
            const std::string name = c.name;
            if (name == "list is an object") {
                session->EnumerateStorages(1);
            } else {
                session->AddStorage(StorageInfo());
            }
            ADD_FAILURE();
        } catch (const Exception& failure) {
            EXPECT_EQ(failure.Code(), c.code);
            EXPECT_STREQ(failure.what(), c.text);
        }
        EXPECT_EQ(m_shared->bodies.size(), 1u);
        m_shared->bodies.clear();
        m_shared->script.clear();
    }
}

TEST_F(JsonSessionTest, AnUnknownVisaLogsInAgainOnce) {
    LogCapture log;
    auto session = MakeSession();
    LogIn(*session);
    const auto expired = ServeJson(R"({"error":{"code":-32603,"message":"Authorization error","data":1701}})");
    Script({expired, ServeJson(R"({"result":{"result":{}},"visa":"renewed"})"),
            ServeJson(R"({"result":{"result":7},"visa":"after"})")});
    EXPECT_EQ(session->AddStorage(StorageInfo()), 7);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].rfind("Login 12-3-2-0-1000-a-b-c-d-e ", 0), 0u);
    EXPECT_EQ(sent[2].rfind("AddStorage renewed ", 0), 0u);
    EXPECT_EQ(session->GetCurrentVisa(), "after");
    EXPECT_EQ(m_observer.logins, 1);
    bool reauthenticated = false;
    for (const auto& [level, text] : log.Records()) reauthenticated |= text == "Reauthenticated.";
    EXPECT_TRUE(reauthenticated);

    // A "Login" that is refused too ends it: no second re-login.
    m_shared->bodies.clear();
    Script({expired, expired});
    try {
        session->RemoveStorage(1);
        ADD_FAILURE();
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 1701);
    }
    EXPECT_EQ(m_shared->bodies.size(), 2u);

    // Without a stored user there is nobody to log in again.
    auto visaOnly = MakeSession("given");
    m_shared->bodies.clear();
    Script({expired});
    EXPECT_THROW(visaOnly->RemoveStorage(1), Exception);
    EXPECT_EQ(m_shared->bodies.size(), 1u);
}

TEST_F(JsonSessionTest, OnlyFailuresThatCannotDoubleAnEffectAreTriedAgain) {
    struct Case {
        const char* name;
        bool adding;
        ScriptedHttpRequest::Step failure;
        size_t requests;  // five failures scripted, then a success
    };
    const auto refused = FailWith<NoConnectionException>("refused", 209);
    const auto timedOut = FailWith<NoConnectionException>("timed out", 201);
    const Case cases[] = {
        {"refused read", false, refused, 5},
        {"refused add", true, refused, 5},
        {"timed-out read", false, timedOut, 5},
        {"timed-out add", true, timedOut, 1},
        {"503 add", true, ServeStatus(503), 5},
        {"503 add with the service's own error", true,
         {503, R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"busy"}})", nullptr}, 5},
        {"500 add", true, ServeStatus(500), 1},
        {"504 read", false, ServeStatus(504), 5},
        {"504 add", true, ServeStatus(504), 1},
        {"404 read", false, ServeStatus(404), 1},
        {"401 read", false, ServeStatus(401), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto session = MakeSession("v");
        Script({c.failure, c.failure, c.failure, c.failure, c.failure, ServeJson(R"({"result":{"result":1}})")});
        EXPECT_ANY_THROW(c.adding ? (void)session->AddStorage(StorageInfo()) : (void)session->GetStorageInfo(1));
        EXPECT_EQ(m_shared->bodies.size(), c.requests);
        size_t unavailable = 0;
        for (const auto& [level, text] : log.Records()) {
            unavailable += text == "Management service is unavailable. Retrying...";
        }
        EXPECT_EQ(unavailable, c.requests - 1);
        m_shared->bodies.clear();
        m_shared->script.clear();
    }
    // Four failures, then the answer.
    auto session = MakeSession("v");
    const size_t sleepsBefore = m_clock.Sleeps().size();
    Script({refused, refused, refused, refused, ServeJson(R"({"result":{"result":{"Id":2}}})")});
    EXPECT_EQ(session->GetStorageInfo(2).Id, OptionalValue<int32_t>(2));
    const std::vector<int64_t> all = m_clock.Sleeps();
    const std::vector<int64_t> sleeps(all.begin() + static_cast<std::ptrdiff_t>(sleepsBefore), all.end());
    // The connection's own template (attempts limit 0) never sleeps; the session waits.
    EXPECT_EQ(sleeps, (std::vector<int64_t>{250, 500, 1000, 2000}));
}

TEST_F(JsonSessionTest, VisaRulesAndOperationsItDoesNotOffer) {
    auto session = MakeSession("start");
    Script({ServeJson(R"({"result":{}})")});
    session->RemoveStorage(1);
    EXPECT_EQ(session->GetCurrentVisa(), "start");
    session->Logout();
    EXPECT_EQ(session->GetCurrentVisa(), "");
    EXPECT_EQ(m_shared->bodies.size(), 1u);
    session->SetCurrentVisa("set");
    EXPECT_EQ(session->GetCurrentVisa(), "set");
    EXPECT_EQ(session->GetStorageService(), static_cast<IStorageService*>(session.get()));

    UserInfo user;
    std::string authId;
    const std::pair<std::function<void()>, const char*> absent[] = {
        {[&] { session->LoginAbort(); }, "JsonManagementServiceSession::LoginAbort"},
        {[&] { session->LoginWithAuthId(authId, user); }, "JsonManagementServiceSession::LoginWithAuthId"},
        {[&] { session->CancelAuthentication("t"); }, "JsonManagementServiceSession::CancelAuthentication"},
    };
    for (const auto& [call, text] : absent) {
        try {
            call();
            ADD_FAILURE() << text;
        } catch (const NotImplementedException& failure) {
            EXPECT_STREQ(failure.what(), text);
        }
    }
    EXPECT_EQ(m_shared->bodies.size(), 1u);
}

}  // namespace

namespace {

TEST(JsonApiUrlTest, EveryAddressKeepsSchemeHostPortAndPath) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"https://mgmt.example:8443/manserv", {"https://mgmt.example:8443/manserv/jsonapi"}},
        {"https://mgmt.example/api/", {"https://mgmt.example/api/jsonapi"}},
        {"http://127.0.0.1:8080", {"http://127.0.0.1:8080/jsonapi"}},
        {"mgmt.example", {"https://mgmt.example/jsonapi"}},
        {" https://a.example:1/x; https://b.example:2/y", {"https://a.example:1/x/jsonapi", "https://b.example:2/y/jsonapi"}},
        {"a.example,,https://,a.example;b.example?q=1", {"https://a.example/jsonapi", "https://b.example/jsonapi"}},
        {"https://user:secret@a.example/", {"https://a.example/jsonapi"}},
        {"", {}},
    };
    for (const auto& [address, urls] : cases) {
        EXPECT_EQ(MakeJsonApiUrls(address), urls) << address;
        EXPECT_EQ(MakeJsonApiUrl(address), urls.empty() ? std::string() : urls.front()) << address;
    }
}

}  // namespace
