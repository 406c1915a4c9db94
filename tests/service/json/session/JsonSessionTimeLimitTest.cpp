// How long one JSON request may take, against the fake service over TLS:
// the stall limit shortened to 3 s through its process-wide setting, the
// request's own time limit far above it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/config/ManagementStallLimit.h"
#include "net/management/StalledManagementNodes.h"
#include "service/json/JsonManagementSessionFactory.h"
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
    JsonManagementSessionFactory factory(
        MakeJsonApiUrls("127.0.0.1:" + std::to_string(m_server->TlsPorts()[0])), m_trusted, nullptr);
    auto session = factory.CreateSession();
    std::string authId;
    UserInfo user;
    EXPECT_NO_THROW(session->Login("Acme", "admin", "secret", authId, user));
    EXPECT_FALSE(session->GetCurrentVisa().empty());
}

}  // namespace
