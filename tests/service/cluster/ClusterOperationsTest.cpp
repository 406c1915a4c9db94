#include <gtest/gtest.h>

#include <functional>

#include "core/logging/LogLevel.h"
#include "service/cluster/ManagementSessionFactory.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/service/cluster/ClusterTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FakeClock.h"

namespace {

struct RefusedOperation {
    std::string message;
    std::function<void(ISoapManagementServiceSession&)> call;
};

}  // namespace

// Refused by the cluster itself: before the node list is even asked.
TEST(ClusterOperationsTest, RefusedOperationsNameThemselvesWithoutTakingANode) {
    const std::string prefix = "ClusterAwareSoapManagementServiceSession::";
    const std::vector<RefusedOperation> cases = {
        {prefix + "ModifyAccountsBatch", [](auto& s) { s.ModifyAccountsBatch({}, AccountInfo()); }},
        {prefix + "GetAccountInfoByIdWithRemoved not implemented.",
         [](auto& s) { s.GetAccountInfoByIdWithRemoved(1); }},
        {prefix + "GetAccountId", [](auto& s) { s.GetAccountId("a", "b"); }},
        {prefix + "GenerateReinstallationPassphrase", [](auto& s) { s.GenerateReinstallationPassphrase(1); }},
        {prefix + "EnumerateEverHostedAccounts not implemented.",
         [](auto& s) { s.EnumerateEverHostedAccounts(1); }},
        {prefix + "GetStorageNodeUpdateInfo not implemented.", [](auto& s) { s.GetStorageNodeUpdateInfo(1); }},
    };
    RecordingNodeProvider provider({});
    ClusterAwareSoapManagementServiceSession session(&provider, "Quindle", [] {}, 1, nullptr, SessionOptions(), 5);
    for (const RefusedOperation& c : cases) {
        const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { c.call(session); });
        EXPECT_EQ(failure, std::make_pair(1200, c.message));
    }
    EXPECT_EQ(provider.enumerations, 0);
}

TEST(ClusterOperationsTest, NodeRefusalIsLoggedAndPassedOnWithoutSwitching) {
    logtest::DefaultLoggerCapture log(LogLevel::Warning);
    NodeScript script;
    RecordingNodeProvider provider({"a:1", "b:2"});
    ClusterAwareSoapManagementServiceSession session(&provider, "Quindle", [] {}, 1, nullptr, SessionOptions(), 5);
    UseScriptedNodes(session, script);
    const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { session.EnumerateAccounts(1); });
    EXPECT_EQ(failure, std::make_pair(1200, std::string("SoapManagementServiceSession::EnumerateAccounts")));
    std::vector<std::string> warnings;
    for (const auto& record : log.Records()) {
        if (record.first == LogLevel::Warning) warnings.push_back(record.second);
    }
    EXPECT_EQ(warnings, (std::vector<std::string>{"Operation [ClusterAwareSoapManagementServiceSession::"
                                                  "EnumerateAccounts] failed for node a:1. Error: "
                                                  "SoapManagementServiceSession::EnumerateAccounts"}));
    EXPECT_TRUE(provider.failed.empty());
    EXPECT_EQ(script.sessionsMade, (std::vector<std::string>{"a:1"}));
}

TEST(ClusterOperationsTest, AccessorsAreTheSessionItselfAndTouchNoNode) {
    RecordingNodeProvider provider({"a:1"});
    ClusterAwareSoapManagementServiceSession session(&provider, "Quindle", [] {}, 1, nullptr, SessionOptions(), 5);
    ISoapManagementServiceSession& whole = session;
    EXPECT_EQ(static_cast<ISoapManagementServiceSession*>(&session), &whole);
    EXPECT_EQ(session.GetStorageService(), static_cast<IStorageService*>(&session));
    EXPECT_EQ(session.GetDetalizationService(), static_cast<IDetalizationService*>(&session));
    EXPECT_EQ(session.GetStatisticsService(), static_cast<IStatisticsService*>(&session));
    EXPECT_EQ(provider.enumerations, 0);
}

TEST(ClusterOperationsTest, VisaOfANewSessionComesFromItsFirstNodeWithoutARequest) {
    ScopedFakeClock clock;
    RecordingNodeProvider provider({"127.0.0.1:1", "127.0.0.1:2"});
    BrandingIdentityPair identity;
    ManagementSessionFactory factory(&provider, "Quindle", [] {}, 1, &identity, SessionOptions(), 5);
    struct Case {
        std::string visa;
        bool withVisa;
    };
    for (const Case& c : std::vector<Case>{{"", false}, {"", true}, {"12-3-2-0-stored", true}}) {
        auto session = c.withVisa ? factory.CreateWithVisa(c.visa) : factory.Create();
        EXPECT_EQ(session->GetCurrentVisa(), c.visa);
        EXPECT_EQ(static_cast<ClusterAwareSoapManagementServiceSession&>(*session).CurrentNode().Address.Port, "1");
    }
    // Two sessions of one factory share only the provider; the factory may go first.
    auto first = factory.Create();
    auto second = factory.Create();
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(ClusterAwareSoapManagementServiceSession::MakeNodeServiceUrl(provider.nodes[1]),
              "https://127.0.0.1:2/manserv");
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST(ClusterOperationsTest, FailedLoginKeepsTheCredentialsAndAVisaSessionKeepsItsVisa) {
    RecordingNodeProvider provider({});
    const ManagementNodeLocation node = RecordingNodeProvider::Location("127.0.0.1:1");
    std::string authId;
    UserInfo user;

    ClusterAwareSoapManagementServiceSession plain(&provider, "Quindle", [] {}, 1, nullptr, SessionOptions(), 5);
    EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>([&] {
                  plain.Login("Acme", "admin", "secret", authId, user);
              }).first,
              1704);
    // A per-node session made now holds the credentials: it logs in by itself.
    auto perNode = plain.CreateSession(node);
    EXPECT_TRUE(perNode->GetCurrentVisa().empty());

    ClusterAwareSoapManagementServiceSession withVisa(&provider, std::string("12-3-2-0-stored"), "Quindle", [] {},
                                                      1, nullptr, SessionOptions(), 5);
    EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>([&] {
                  withVisa.Login("Acme", "admin", "secret", authId, user);
              }).first,
              1704);
    EXPECT_EQ(withVisa.CreateSession(node)->GetCurrentVisa(), "12-3-2-0-stored");
}
