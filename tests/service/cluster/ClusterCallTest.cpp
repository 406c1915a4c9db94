#include <gtest/gtest.h>

#include "core/logging/LogLevel.h"
#include "tests/core/logging/LogTestSupport.h"
#include "tests/service/cluster/ClusterTestSupport.h"
#include "tests/support/ErrorText.h"
#include "tests/support/FakeClock.h"

namespace {

// A session over scripted nodes, with the warnings it writes.
class ClusterCallTest : public ::testing::Test {
protected:
    void Use(const std::vector<std::string>& hosts) {
        m_provider = std::make_unique<RecordingNodeProvider>(hosts);
        m_session = std::make_unique<ClusterAwareSoapManagementServiceSession>(
            m_provider.get(), "Quindle", [] {}, 1, &m_identity, SessionOptions(), 5);
        UseScriptedNodes(*m_session, m_script);
    }

    std::string EnumerateStorages() {
        auto storages = m_session->EnumerateStorages(1);
        StorageInfo item;
        EXPECT_TRUE(storages->Next(item));
        return item.Name.Value().Get();
    }

    std::vector<std::string> Warnings() const {
        std::vector<std::string> texts;
        for (const auto& record : m_log.Records()) {
            if (record.first == LogLevel::Warning) texts.push_back(record.second);
        }
        return texts;
    }

    ScopedFakeClock m_clock;
    logtest::DefaultLoggerCapture m_log{LogLevel::Warning};
    BrandingIdentityPair m_identity;
    NodeScript m_script;
    std::unique_ptr<RecordingNodeProvider> m_provider;
    std::unique_ptr<ClusterAwareSoapManagementServiceSession> m_session;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(ClusterCallTest, EmptyNodeListFailsWithoutTryingAnything) {
    Use({});
    const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { m_session->EnumerateStorages(1); });
    EXPECT_EQ(failure, std::make_pair(1704, std::string("Management service unavailable. Error: ")));
    EXPECT_TRUE(m_script.sessionsMade.empty());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ClusterCallTest, LostFirstNodeMovesOnAndTheNextCallStaysOnTheNodeThatAnswered) {
    Use({"a:1", "b:2"});
    m_script.outcomes["a:1"] = {"lost"};
    EXPECT_EQ(EnumerateStorages(), "b:2");
    EXPECT_EQ(Warnings(), (Strings{"Operation [ClusterAwareSoapManagementServiceSession::EnumerateStorages] failed "
                                   "for node a:1. Error: a:1 says lost"}));
    EXPECT_EQ(m_provider->failed, (Strings{"a:1"}));
    EXPECT_EQ(m_session->CurrentNode().Address.ToString(), "b:2");

    EXPECT_EQ(m_session->GetStorageInfo(3).Name.Value().Get(), "b:2");
    EXPECT_EQ(m_script.sessionsMade, (Strings{"a:1", "b:2"}));
    EXPECT_EQ(m_script.attempts, (Strings{"a:1:EnumerateStorages", "b:2:EnumerateStorages", "b:2:GetStorageInfo"}));
}

TEST_F(ClusterCallTest, EveryNodeLostGivesUnavailableWithTheLastText) {
    Use({"a:1", "b:2", "c:3"});
    for (const char* host : {"a:1", "b:2", "c:3"}) m_script.outcomes[host] = {"lost"};
    const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { m_session->EnumerateStorages(1); });
    EXPECT_EQ(failure, std::make_pair(1704, std::string("Management service unavailable. Error: c:3 says lost")));
    EXPECT_EQ(m_script.attempts, (Strings{"a:1:EnumerateStorages", "b:2:EnumerateStorages", "c:3:EnumerateStorages"}));
    EXPECT_EQ(Warnings().size(), 3u);
    // The last node tried stays current: the next call begins there.
    EXPECT_EQ(m_session->CurrentNode().Address.ToString(), "c:3");
}

TEST_F(ClusterCallTest, OnlyLostConnectionsAndRevisionMismatchSwitchNode) {
    struct Case {
        std::string outcome;
        bool switches;
    };
    for (const Case& c : std::vector<Case>{{"6305", true}, {"lost", true}, {"1200", false}, {"1701", false},
                                           {"6304", false}, {"101", false}}) {
        m_script = NodeScript();
        Use({"a:1", "b:2"});
        m_script.outcomes["a:1"] = {c.outcome};
        const size_t warningsBefore = Warnings().size();
        const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { m_session->GetStorageInfo(3); });
        EXPECT_EQ(Warnings().size() - warningsBefore, 1u) << c.outcome;
        if (c.switches) {
            EXPECT_EQ(failure.first, 0) << c.outcome;
            EXPECT_EQ(m_provider->failed, (Strings{"a:1"})) << c.outcome;
        } else {
            // The node's own exception, unchanged, and no other node tried.
            EXPECT_EQ(failure, std::make_pair(std::stoi(c.outcome), "a:1 says " + c.outcome));
            EXPECT_TRUE(m_provider->failed.empty()) << c.outcome;
            EXPECT_EQ(m_script.attempts, (Strings{"a:1:GetStorageInfo"})) << c.outcome;
        }
    }
}

TEST_F(ClusterCallTest, KeptNodeIsTriedFirstAndAgainWithANewSessionInItsListPlace) {
    Use({"a:1", "b:2"});
    EXPECT_EQ(EnumerateStorages(), "a:1");
    m_script.outcomes["a:1"] = {"lost", "ok"};
    EXPECT_EQ(EnumerateStorages(), "a:1");
    EXPECT_EQ(m_script.sessionsMade, (Strings{"a:1", "a:1"}));
    EXPECT_EQ(m_script.attempts, (Strings{"a:1:EnumerateStorages", "a:1:EnumerateStorages", "a:1:EnumerateStorages"}));
}

TEST_F(ClusterCallTest, AddingCallIsNotSentToAnotherNodeAfterALostConnection) {
    Use({"a:1", "b:2"});
    m_script.outcomes["a:1"] = {"lost"};
    const auto failure =
        testsupport::ErrorCodeAndText<Exception>([&] { m_session->AddStorage(StorageInfo()); });
    EXPECT_EQ(failure, std::make_pair(206, std::string("a:1 says lost")));
    EXPECT_EQ(m_script.attempts, (Strings{"a:1:AddStorage"}));
    EXPECT_EQ(Warnings().size(), 1u);
    // A refusal by the service proves it was not carried out: the next node may.
    m_script.outcomes["a:1"] = {"6305"};
    EXPECT_EQ(m_session->AddStorage(StorageInfo()), 7);
    EXPECT_EQ(m_script.attempts.back(), "b:2:AddStorage");
}

TEST_F(ClusterCallTest, FailedSessionCreationKeepsNodeAndSessionTogether) {
    Use({"a:1", "b:2"});
    EXPECT_EQ(EnumerateStorages(), "a:1");
    m_script.outcomes["a:1"] = {"lost", "lost", "ok"};
    m_script.failCreationFor = "b:2";
    // The creation failure passes unlogged; a:1's two failures were logged.
    EXPECT_THROW(m_session->EnumerateStorages(1), std::runtime_error);
    EXPECT_EQ(Warnings().size(), 2u);
    // Not b:2: its session was never made, a:1's is still the current one.
    EXPECT_EQ(m_session->CurrentNode().Address.ToString(), "a:1");
    m_script.failCreationFor.clear();
    EXPECT_EQ(EnumerateStorages(), "a:1");
    EXPECT_EQ(m_script.sessionsMade, (Strings{"a:1", "a:1"}));
}

TEST_F(ClusterCallTest, NodesAreRefreshedOnlyAfterMoreThan14400Seconds) {
    Use({"a:1"});
    m_clock.Advance(14400 * 1000);
    EnumerateStorages();
    EXPECT_EQ(m_provider->refreshes, 0);
    m_clock.Advance(1000);
    EnumerateStorages();
    EXPECT_EQ(m_provider->refreshes, 1);
    m_clock.Advance(14400 * 1000);
    EnumerateStorages();
    EXPECT_EQ(m_provider->refreshes, 1);

    // A failed refresh tries no node and is tried again by the next call.
    m_clock.Advance(1000);
    m_provider->refreshFails = true;
    const size_t attempts = m_script.attempts.size();
    EXPECT_EQ(testsupport::ErrorCodeAndText<Exception>([&] { m_session->EnumerateStorages(1); }).second,
              "refresh failed");
    EXPECT_EQ(m_script.attempts.size(), attempts);
    m_provider->refreshFails = false;
    EnumerateStorages();
    EXPECT_EQ(m_provider->refreshes, 3);
}
