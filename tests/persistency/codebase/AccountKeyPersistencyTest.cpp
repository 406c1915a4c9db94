// Deployment keys and key fingerprints: one record an account, kept secret.
#include <gtest/gtest.h>

#include "persistency/codebase/AutoDeploymentHistoryPersistencyCodeBase.h"
#include "persistency/codebase/EncryptionKeyFingerprintPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Both stores are built on the fixture's shared table factory, so they work inside the fixture's
// folder.
class AccountKeyTest : public FolderFixture {
protected:
    AutoDeploymentHistoryPersistencyCodeBase m_history{m_factory};
    EncryptionKeyFingerprintPersistencyCodeBase m_fingerprints{m_factory};
};

TEST_F(AccountKeyTest, DeploymentKeysOneAnAccountInAccountOrder) {
    m_history.Open(nullptr);
    // An empty table enumerates to nothing rather than failing.
    EXPECT_TRUE(Drain(*m_history.EnumerateAutoDeploymentHistory()).empty());
    m_history.AddAutoDeploymentHistory({7, "key-seven"});
    m_history.AddAutoDeploymentHistory({3, "key-three"});
    EXPECT_EQ(m_history.GetAutoDeploymentHistory(7), (AutoDeploymentHistoryInfo{7, "key-seven"}));

    // A second record for account 7 fails with 1801. Its message must not contain the rejected
    // key, and the stored key is left unchanged.
    const Failure duplicate = CatchFailure([&] { m_history.AddAutoDeploymentHistory({7, "other-secret"}); });
    EXPECT_EQ(duplicate.code, 1801);
    EXPECT_EQ(duplicate.message.find("other-secret"), std::string::npos);
    EXPECT_EQ(m_history.GetAutoDeploymentHistoryByAccountId(7).DeploymentKey, "key-seven");

    // The records are inserted as 7 and then 3 but enumerate in account order.
    const auto all = Drain(*m_history.EnumerateAutoDeploymentHistory());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].AccountId, 3);
    EXPECT_EQ(all[1].AccountId, 7);

    const Failure missing = CatchFailure([&] { m_history.GetAutoDeploymentHistoryByAccountId(9); });
    EXPECT_EQ(missing.code, 1802);
    EXPECT_EQ(missing.message, "Automatic deployment history for account # 9 was not found in the database.");
}

TEST_F(AccountKeyTest, TooLongTextsAreRefusedAndNothingIsStored) {
    // 201 characters is one more than the 200 that are accepted below.
    const std::string secret(201, 'k');
    const Failure longKey = CatchFailure([&] { m_history.AddAutoDeploymentHistory({5, secret}); }, true);
    EXPECT_NE(longKey.message, "");
    EXPECT_EQ(longKey.message.find(secret), std::string::npos);
    // The refused add leaves no record behind, so the lookup fails with 1802.
    EXPECT_EQ(CatchFailure([&] { m_history.GetAutoDeploymentHistory(5); }).code, 1802);
    m_history.AddAutoDeploymentHistory({5, std::string(200, 'k')});
    EXPECT_EQ(m_history.GetAutoDeploymentHistory(5).DeploymentKey.size(), 200u);

    struct Case {
        std::string fingerprint;
        std::string salt;
    };
    // A 65-character fingerprint and a 33-character salt are each one over the 64 and 32 accepted
    // in the next test. Each refusal leaves account 4 without a record.
    for (const Case& c : {Case{std::string(65, 'f'), "salt"}, Case{"fp", std::string(33, 's')}}) {
        CatchFailure([&] { m_fingerprints.AddEncryptionKeyFingerprint({4, c.fingerprint, c.salt}); }, true);
        EXPECT_EQ(CatchFailure([&] { m_fingerprints.GetEncryptionKeyFingerprint(4); }).code, 1802);
    }
}

TEST_F(AccountKeyTest, FingerprintsAreReturnedAsGiven) {
    const EncryptionKeyFingerprintInfo info{12, std::string(64, 'a'), std::string(32, 'b')};
    m_fingerprints.AddEncryptionKeyFingerprint(info);
    // An empty fingerprint and an empty salt are accepted and read back empty.
    m_fingerprints.AddEncryptionKeyFingerprint({2, "", ""});
    EXPECT_EQ(m_fingerprints.GetEncryptionKeyFingerprintByAccountId(12), info);
    EXPECT_EQ(m_fingerprints.GetEncryptionKeyFingerprint(2), (EncryptionKeyFingerprintInfo{2, "", ""}));
    EXPECT_EQ(CatchFailure([&] { m_fingerprints.AddEncryptionKeyFingerprint({12, "x", "y"}); }).code, 1801);

    // Enumeration is in account order, so account 2 comes before account 12 even though it was
    // added later.
    const auto all = Drain(*m_fingerprints.EnumerateEncryptionKeyFingerprints());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].AccountId, 2);
    EXPECT_EQ(all[1], info);

    const Failure missing = CatchFailure([&] { m_fingerprints.GetEncryptionKeyFingerprintByAccountId(8); });
    EXPECT_EQ(missing.code, 1802);
    EXPECT_EQ(missing.message, "Encryption key fingerprint for account #8 not found in the database");
}

TEST(AccountKeyRecordsTest, PrintingShowsNoDeploymentKey) {
    std::ostringstream history;
    // The printed form shows only AccountId. The deployment key is not written to the stream.
    history << AutoDeploymentHistoryInfo{3, "secret"};
    EXPECT_EQ(history.str(), "AutoDeploymentHistoryInfo(AccountId: 3)");
}

}  // namespace
