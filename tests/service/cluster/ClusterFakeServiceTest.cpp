#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "core/config/ManagementStallLimit.h"
#include "core/logging/LogLevel.h"
#include "net/management/StalledManagementNodes.h"
#include "service/cluster/ManagementNodeList.h"
#include "service/cluster/ManagementSessionFactory.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/service/cluster/ClusterFakeServiceSupport.h"
#include "tests/service/cluster/ClusterTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SilentListener.h"

namespace {

// The cluster-aware session over real per-node SOAP sessions to several
// fake services; the nodes in a fixed order, the per-node waits on a fake
// clock. Nodes answer within generous limits unless a case lets one stall
// quickly.
class ClusterFakeServiceTest : public ::testing::Test {
protected:
    ClusterFakeServiceTest() { ForgetStalledManagementNodes(); }
    ~ClusterFakeServiceTest() override {
        ForgetStalledManagementNodes();
        SetManagementStallSecondsForTesting(0);
    }

    std::unique_ptr<ClusterAwareSoapManagementServiceSession> NewSession(const std::vector<std::string>& nodes,
                                                                         uint64_t retryCount) {
        m_identity = m_services.Identity();
        m_provider = std::make_unique<RecordingNodeProvider>(nodes);
        auto session = std::make_unique<ClusterAwareSoapManagementServiceSession>(
            m_provider.get(), "Quindle", [this] { ++m_logins; }, 0, &m_identity, SessionOptions(), retryCount);
        // Far above what a loaded machine's answering node needs.
        session->SetCallTimeouts(SoapCallTimeouts{10, 30, 30});
        return session;
    }

    // The node's sessions, the current one included, give up a silent
    // connect or reply within a second or two.
    static void StallQuickly(ClusterAwareSoapManagementServiceSession& session, const std::string& node) {
        session.SetNodeCallTimeouts(NetworkAddress::Parse(node), SoapCallTimeouts{2, 2, 1});
    }

    static std::vector<std::string> StorageNames(ISoapManagementServiceSession& session) {
        std::vector<std::string> names;
        auto storages = session.EnumerateStorages(12);
        StorageInfo item;
        while (storages->Next(item)) names.push_back(item.Name.Value().Get());
        return names;
    }

    size_t Warnings() const {
        const auto records = m_log.Records();
        return std::count_if(records.begin(), records.end(),
                             [](const auto& record) { return record.first == LogLevel::Warning; });
    }

    ScopedFakeClock m_clock;
    logtest::DefaultLoggerCapture m_log{LogLevel::Warning};
    ClusterFakeServices m_services;
    BrandingIdentityPair m_identity;
    std::unique_ptr<RecordingNodeProvider> m_provider;
    int m_logins = 0;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(ClusterFakeServiceTest, NodeStoppedMidRunAndNodeAnswering6305AreLeftForTheNextOne) {
    const size_t stopped = m_services.Start();
    const size_t mismatched = m_services.Start();
    const size_t healthy = m_services.Start();
    m_services.AddRule(mismatched, "*=server-fault:6305:Database revision does not fit");
    auto session = NewSession({m_services.Address(stopped), m_services.Address(mismatched),
                               m_services.Address(healthy)},
                              1);
    std::string authId;
    UserInfo user;
    EXPECT_EQ(session->Login("Acme", "admin", "secret", authId, user), 0);
    EXPECT_EQ(StorageNames(*session), (Strings{"Main"}));

    m_services.Server(stopped).Stop();
    EXPECT_EQ(StorageNames(*session), (Strings{"Main"}));
    EXPECT_EQ(session->CurrentNode().Address.ToString(), m_services.Address(healthy));
    // The stopped node twice (its kept session, then a new one), the 6305 node once.
    EXPECT_EQ(m_provider->failed, (Strings{m_services.Address(stopped), m_services.Address(stopped),
                                           m_services.Address(mismatched)}));
    EXPECT_EQ(Warnings(), 3u);
    // The new per-node session on the healthy node logged in with the stored credentials.
    EXPECT_EQ(m_services.Operations(healthy), (Strings{"Login", "EnumerateStorages"}));
    EXPECT_EQ(m_services.Operations(mismatched), (Strings{"Login"}));
    // Waits: only the per-node pauses on the stopped node (reconnecting the
    // kept session, retrying the new one's log-in); the switches add none.
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<int64_t>{5000, 1000}));
}

TEST_F(ClusterFakeServiceTest, SilentNodeTimesOutAndTheNextNodeAnswers) {
    const size_t silent = m_services.Start();
    const size_t healthy = m_services.Start();
    m_services.AddRule(silent, "*=slow:30000");
    auto session = NewSession({m_services.Address(silent), m_services.Address(healthy)}, 0);
    StallQuickly(*session, m_services.Address(silent));
    std::string authId;
    UserInfo user;
    EXPECT_EQ(session->Login("Acme", "admin", "secret", authId, user), 0);
    EXPECT_EQ(session->CurrentNode().Address.ToString(), m_services.Address(healthy));
    EXPECT_EQ(m_provider->failed, (Strings{m_services.Address(silent)}));
    EXPECT_EQ(m_logins, 1);
    EXPECT_EQ(StorageNames(*session), (Strings{"Main"}));
    session.reset();  // its kept connections close, so the services stop at once
    EXPECT_EQ(m_services.Operations(healthy), (Strings{"Login", "EnumerateStorages"}));
}

// A node that stalls costs one stall, not one per attempt: a log-in on a
// silent node moves on after its first, and so does a read that stalls
// mid-session on the node that served until then: that node is not asked
// again in the call, also not with a new session, and the next one answers.
TEST_F(ClusterFakeServiceTest, ANodeThatStallsIsLeftAfterItsFirstStall) {
    const size_t silent = m_services.Start();
    const size_t serving = m_services.Start();
    const size_t spare = m_services.Start();
    m_services.AddRule(silent, "*=slow:30000");
    auto session = NewSession({m_services.Address(silent), m_services.Address(serving), m_services.Address(spare)}, 5);
    StallQuickly(*session, m_services.Address(silent));
    std::string authId;
    UserInfo user;
    EXPECT_EQ(session->Login("Acme", "admin", "secret", authId, user), 0);
    EXPECT_EQ(session->CurrentNode().Address.ToString(), m_services.Address(serving));

    m_services.AddRule(serving, "EnumerateStorages=slow:30000");
    StallQuickly(*session, m_services.Address(serving));
    EXPECT_EQ(StorageNames(*session), (Strings{"Main"}));
    EXPECT_EQ(session->CurrentNode().Address.ToString(), m_services.Address(spare));
    session.reset();  // its kept connections close, so the services stop at once
    EXPECT_EQ(m_services.Operations(silent), (Strings{"Login"}));
    EXPECT_EQ(m_services.Operations(serving), (Strings{"Login", "EnumerateStorages"}));
    EXPECT_EQ(m_services.Operations(spare), (Strings{"Login", "EnumerateStorages"}));
    EXPECT_TRUE(ManagementNodeHasStalled(NetworkAddress::Parse(m_services.Address(silent))));
    EXPECT_TRUE(ManagementNodeHasStalled(NetworkAddress::Parse(m_services.Address(serving))));
    EXPECT_TRUE(m_clock.Sleeps().empty());
}

// A changing call goes to the next node only when it never left: after a
// refused connection yes, after a stall (the node may have acted) no. The
// node that stalled is left all the same: the next call goes elsewhere.
TEST_F(ClusterFakeServiceTest, AChangingCallMovesOnOnlyWhenItWasNeverSent) {
    const size_t first = m_services.Start();
    const size_t second = m_services.Start();
    const size_t third = m_services.Start();
    auto session = NewSession({m_services.Address(first), m_services.Address(second), m_services.Address(third)}, 1);
    std::string authId;
    UserInfo user;
    EXPECT_EQ(session->Login("Acme", "admin", "secret", authId, user), 0);
    StorageInfo storage;
    storage.Name = OptionalNonEmptyString("Second");
    storage.PartnerId = 12;
    storage.LocationId = 1;
    // The serving node dies: its connection is refused, and so is the log-in
    // of a new session there; the call never left, so the next node takes it.
    m_services.Server(first).Stop();
    EXPECT_GT(session->AddStorage(storage), 0);
    EXPECT_EQ(session->CurrentNode().Address.ToString(), m_services.Address(second));
    // A stall after sending: the node may have acted, so the caller hears
    // of it and no other node gets the call.
    m_services.AddRule(second, "AddStorage*1=slow:30000");
    StallQuickly(*session, m_services.Address(second));
    storage.Name = OptionalNonEmptyString("Third");
    EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>([&] { session->AddStorage(storage); }).first, 206);
    storage.Name = OptionalNonEmptyString("Fourth");
    EXPECT_GT(session->AddStorage(storage), 0);
    EXPECT_EQ(session->CurrentNode().Address.ToString(), m_services.Address(third));
    session.reset();  // its kept connections close, so the services stop at once
    EXPECT_EQ(m_services.Operations(first), (Strings{"Login"}));
    EXPECT_EQ(m_services.Operations(second), (Strings{"Login", "AddStorage", "AddStorage"}));
    EXPECT_EQ(m_services.Operations(third), (Strings{"Login", "AddStorage"}));
}

// Dead nodes each cost the per-node session's reconnection waits (five of
// 1 s on the test clock for a log-in); with a budget of 3 s it is spent
// after the first node, but the budget ends only repeated visits: every
// node not yet asked still is, and the healthy third one answers.
TEST_F(ClusterFakeServiceTest, EveryNodeIsAskedOnceAfterTheBudgetIsSpent) {
    const size_t healthy = m_services.Start();
    const std::string dead = m_services.DeadAddress();
    const std::string otherDead = m_services.DeadAddress();
    auto session = NewSession({dead, otherDead, m_services.Address(healthy)}, 5);
    session->SetFailOverBudget(std::chrono::milliseconds(3000));
    std::string authId;
    UserInfo user;
    EXPECT_EQ(session->Login("Acme", "admin", "secret", authId, user), 0);
    EXPECT_EQ(session->CurrentNode().Address.ToString(), m_services.Address(healthy));
    EXPECT_EQ(m_provider->failed, (Strings{dead, otherDead}));
    session.reset();  // its kept connections close, so the services stop at once
    EXPECT_EQ(m_services.Operations(healthy), Strings{"Login"});
    const auto texts = m_log.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "Operation [ClusterAwareSoapManagementServiceSession::Login]: the fail-over's time budget of "
                         "3 s is spent after 5 s; only nodes not yet asked are tried."),
              1);
}

// A node that takes the connection and never completes the TLS handshake
// (a frozen process) is a stall: one connect, then the next node, and the
// node is asked last for the rest of the run. The connect ends at its limit
// (3 s, the others well above it), which the failure names.
TEST_F(ClusterFakeServiceTest, AHandshakeThatNeverEndsCostsOneConnect) {
    testsupport::SilentListener frozen;
    const size_t healthy = m_services.Start();
    auto session = NewSession({frozen.Address(), m_services.Address(healthy)}, 5);
    session->SetNodeCallTimeouts(NetworkAddress::Parse(frozen.Address()), SoapCallTimeouts{3, 15, 15, 15});
    std::string authId;
    UserInfo user;
    EXPECT_EQ(session->Login("Acme", "admin", "secret", authId, user), 0);
    EXPECT_EQ(session->CurrentNode().Address.ToString(), m_services.Address(healthy));
    EXPECT_EQ(frozen.TakeConnections(), 1);
    EXPECT_TRUE(ManagementNodeHasStalled(NetworkAddress::Parse(frozen.Address())));
    EXPECT_TRUE(m_clock.Sleeps().empty());
    const auto texts = m_log.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "Operation [ClusterAwareSoapManagementServiceSession::Login] failed for node " +
                             frozen.Address() +
                             ". Error: The service did not complete the connection and its TLS handshake in 3 s; "
                             "the call was given up"),
              1)
        << ::testing::PrintToString(texts);
}

// A reply that keeps coming just above the low-speed limit (20 bytes a
// second against a floor of 1), far below the long-reply floor, ends once
// it has run a stall (5 s): the node counts as stalled, and the listing
// still comes. Every other limit stands at 60 s.
TEST_F(ClusterFakeServiceTest, ATrickleAboveTheSpeedFloorEndsOnceItHasRunAStall) {
    struct ShortStall {
        ShortStall() { SetManagementStallSecondsForTesting(5); }
        ~ShortStall() { SetManagementStallSecondsForTesting(0); }
    } shortStall;
    const size_t trickling = m_services.Start();
    const size_t healthy = m_services.Start();
    auto session = NewSession({m_services.Address(trickling), m_services.Address(healthy)}, 5);
    session->SetCallTimeouts(SoapCallTimeouts{60, 60, 60, 60, 60});
    std::string authId;
    UserInfo user;
    ASSERT_EQ(session->Login("Acme", "admin", "secret", authId, user), 0);
    m_services.AddRule(trickling, "EnumerateStorages*1=trickle:50");
    EXPECT_EQ(StorageNames(*session), (Strings{"Main"}));
    EXPECT_TRUE(ManagementNodeHasStalled(NetworkAddress::Parse(m_services.Address(trickling))));
}

TEST_F(ClusterFakeServiceTest, EveryNodeDeadGivesServiceUnavailable) {
    auto session = NewSession({m_services.DeadAddress(), m_services.DeadAddress()}, 0);
    std::string authId;
    UserInfo user;
    const auto failure = testsupport::ErrorCodeAndText<Exception>(
        [&] { session->Login("Acme", "admin", "secret", authId, user); });
    EXPECT_EQ(failure.first, 1704);
    EXPECT_EQ(failure.second.rfind("Management service unavailable. Error: ", 0), 0u) << failure.second;
    EXPECT_GT(failure.second.size(), std::string("Management service unavailable. Error: ").size());
    EXPECT_EQ(Warnings(), 2u);
}

TEST_F(ClusterFakeServiceTest, SessionWithAVisaSendsItOnEveryNodeAndNeverLogsIn) {
    const size_t first = m_services.Start();
    // The visa of a log-in on that service (its one Login), as a previous
    // command obtained it.
    std::string visa;
    {
        auto login = NewSession({m_services.Address(first)}, 0);
        std::string authId;
        UserInfo user;
        ASSERT_EQ(login->Login("Acme", "admin", "secret", authId, user), 0);
        visa = login->GetCurrentVisa();
    }
    ASSERT_FALSE(visa.empty());
    m_provider = std::make_unique<RecordingNodeProvider>(Strings{});
    ManagementSessionFactory factory(m_provider.get(), "Quindle", [] {}, 1, &m_identity, SessionOptions(), 0);
    m_provider->nodes = {RecordingNodeProvider::Location(m_services.DeadAddress()),
                         RecordingNodeProvider::Location(m_services.Address(first))};
    auto session = factory.CreateWithVisa(visa);
    // Asking for the visa makes the first node's session but sends nothing.
    EXPECT_EQ(session->GetCurrentVisa(), visa);
    // The dead node first: the visa goes on to the next one, with no log-in.
    EXPECT_EQ(StorageNames(*session), (Strings{"Main"}));
    EXPECT_EQ(m_services.Operations(first), (Strings{"Login", "EnumerateStorages"}));
}

TEST_F(ClusterFakeServiceTest, NodeListMeasuresTheServicesAndPutsTheDeadOneLast) {
    const size_t first = m_services.Start();
    const size_t second = m_services.Start();
    const std::string dead = m_services.DeadAddress();
    ManagementNodeList list(dead + "," + m_services.Address(first) + ";https://" + m_services.Address(second) +
                                "/manserv," + m_services.Address(first),
                            "user", "pw", ProxySettings());
    ASSERT_EQ(list.Nodes().size(), 3u);
    EXPECT_EQ(list.Nodes().back().location.Address.ToString(), dead);
    EXPECT_EQ(list.Nodes().back().responseTime, kUnmeasuredNodeSeconds);
    for (size_t index = 0; index < 2; ++index) EXPECT_LT(list.Nodes()[index].responseTime, 10.0);
}

// A node whose connection test waits out its limit (the TLS handshake never
// ends) is remembered as stalled, so that later sessions ask it last without
// a second wait; a node that refuses at once is not.
TEST_F(ClusterFakeServiceTest, ANodeListRemembersANodeWhoseConnectionTestTimedOut) {
    testsupport::SilentListener frozen;
    const std::string dead = m_services.DeadAddress();
    SetManagementStallSecondsForTesting(3);
    ManagementNodeList list(frozen.Address() + "," + dead, "user", "pw", ProxySettings());
    SetManagementStallSecondsForTesting(0);
    EXPECT_TRUE(ManagementNodeHasStalled(NetworkAddress::Parse(frozen.Address())));
    EXPECT_FALSE(ManagementNodeHasStalled(NetworkAddress::Parse(dead)));
    ASSERT_EQ(list.Nodes().size(), 2u);
    EXPECT_EQ(list.Nodes().back().location.Address.ToString(), frozen.Address());
}
