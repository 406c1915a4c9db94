// How long one JSON request may take, against the fake service over TLS:
// the stall limit shortened to 3 s through its process-wide setting, the
// request's own time limit far above it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/config/ManagementStallLimit.h"
#include "net/management/StalledManagementNodes.h"
#include "core/util/RetryableActionException.h"
#include "service/json/JsonManagementSessionFactory.h"
#include "service/json/JsonRpcClient.h"
#include "tests/fakes/FakeServer.h"
#include "tests/service/json/session/SessionCurl.h"
#include "tests/service/json/session/SessionFakeService.h"
#include "tests/support/TempFolder.h"

namespace {

class JsonSessionTimeLimitTest : public testing::Test {
protected:
    JsonSessionTimeLimitTest() {
        SetUpCurlOnceForSessionTests();
        SetManagementStallSecondsForTesting(3);
        ForgetStalledManagementNodes();
        m_server = StartSessionFakeService(m_folder, 1, m_trusted, m_nodeId);
    }

    ~JsonSessionTimeLimitTest() override {
        m_server->Stop();
        ForgetStalledManagementNodes();
        SetManagementStallSecondsForTesting(0);
    }

    // A session over the one node that has logged in; throws what the
    // log-in throws.
    std::unique_ptr<ISoapManagementServiceSession> LoggedInSession() {
        JsonManagementSessionFactory factory(MakeJsonApiUrls(Node()), m_trusted, nullptr);
        auto session = factory.CreateSession();
        std::string authId;
        UserInfo user;
        session->Login("Acme", "admin", "secret", authId, user);
        return session;
    }

    std::string Node() const { return "127.0.0.1:" + std::to_string(m_server->TlsPorts()[0]); }

    testsupport::TempFolder m_folder;
    BrandingIdentityPair m_trusted;
    std::unique_ptr<FakeServer> m_server;
    int m_nodeId = 0;
};

// A reply that keeps flowing well above the low-speed floor (some 20 KiB a
// second) for two stalls is read to its end: one stall is the most a node
// may stay silent or trickle, not the most a request may take.
TEST_F(JsonSessionTimeLimitTest, AReplyThatKeepsFlowingPastOneStallIsRead) {
    m_server->Rules().Add(ParseFakeRule("Login=pace:50:120"));
    std::unique_ptr<ISoapManagementServiceSession> session;
    EXPECT_NO_THROW(session = LoggedInSession());
    EXPECT_TRUE(session && !session->GetCurrentVisa().empty());
}

// A reply that trickles above the low-speed limit (2 KiB a second, for
// 30 s) is given up once it has run one stall below the floor of 8 KiB a
// second, and the error says so; the node counts as stalled.
TEST_F(JsonSessionTimeLimitTest, AReplyTricklingBelowTheFloorIsGivenUpAfterOneStall) {
    m_server->Rules().Add(ParseFakeRule("Login=pace:500:60"));
    try {
        LoggedInSession();
        ADD_FAILURE() << "the trickle was read to its end";
    } catch (const NoConnectionException& failure) {
        EXPECT_EQ(failure.Code(), 201);
        const std::string text = failure.what();
        EXPECT_EQ(text.rfind("The reply came too slowly: ", 0), 0u) << text;
        EXPECT_NE(text.find("less than the 8 KiB a second a reply must average once it has run one stall (3 s)"),
                  std::string::npos)
            << text;
    }
    EXPECT_TRUE(ManagementNodeHasStalled(NetworkAddress::Parse(Node())));
}

// A request's whole time limit that ends a reply still coming says so,
// and how much of it had come: the peer answered, too slowly for the limit.
TEST_F(JsonSessionTimeLimitTest, ATimeLimitThatEndsAFlowingReplySaysTheReplyWasComing) {
    SetManagementStallSecondsForTesting(60);
    m_server->Rules().Add(ParseFakeRule("Login=pace:50:600"));
    JsonRpcConnectionSettings settings;
    settings.url = MakeJsonApiUrl(Node());
    settings.trustedCertificates = m_trusted;
    settings.timeLimit = Fraction(2, 1);
    settings.replyFloorBytesPerSecond = kJsonReplyFloorBytesPerSecond;
    const std::unique_ptr<JsonRpcClient> client = CreateCurlJsonRpcClient(settings);
    Json::Value params;
    params["partner"] = "Acme";
    params["username"] = "admin";
    params["password"] = "secret";
    Json::Value result;
    try {
        client->Call("Login", params, result);
        ADD_FAILURE() << "the reply was read within the limit";
    } catch (const NoConnectionException& failure) {
        const std::string text = failure.what();
        EXPECT_NE(text.find("the reply was still coming when the request's time limit of 2 s ended it ("),
                  std::string::npos)
            << text;
    }
}

}  // namespace
