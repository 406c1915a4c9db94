// Multipurpose tokens and EULA answers: small tables keyed by text or partner.
#include <gtest/gtest.h>

#include "persistency/codebase/EulaPersistencyCodeBase.h"
#include "persistency/codebase/MultiPurposeTokenPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Builds a token whose `Params` is derived from its text, so a read-back can be matched to the
// token added. The creation time defaults to 1000 seconds.
MultiPurposeTokenInfo MakeToken(const std::string& text, MultipurposeTokenType::Enum type, int64_t created = 1000) {
    MultiPurposeTokenInfo token;
    token.Token.TokenString = text;
    token.Token.TokenType = type;
    token.CreationTime = UnixTime::FromSeconds(created);
    token.Params = "p=" + text;
    return token;
}

// Fixture pairing a fresh folder with a token persistency over `m_factory`.
class TokenTest : public FolderFixture {
protected:
    MultiPurposeTokenPersistencyCodeBase m_tokens{m_factory};
};

// Uniqueness is over text and type together. "Secret" is stored under two types, and only a repeat
// of an existing pair is refused with 1801. Lookup returns the whole record, including creation
// time 2000. Lowercase "secret" is not found (1802), so text matching is case-sensitive.
TEST_F(TokenTest, OneTokenPerTextAndTypeFoundCaseSensitively) {
    m_tokens.AddMultiPurposeToken(MakeToken("Secret", MultipurposeTokenType::ReinstallationPassphrase));
    m_tokens.AddMultiPurposeToken(MakeToken("Secret", MultipurposeTokenType::SoftwareServiceAgreement, 2000));
    EXPECT_EQ(CatchFailure([&] {
                  m_tokens.AddMultiPurposeToken(MakeToken("Secret", MultipurposeTokenType::ReinstallationPassphrase));
              }).code,
              1801);
    EXPECT_EQ(m_tokens.GetMultiPurposeToken({"Secret", MultipurposeTokenType::SoftwareServiceAgreement}),
              MakeToken("Secret", MultipurposeTokenType::SoftwareServiceAgreement, 2000));

    const Failure missing =
        CatchFailure([&] { m_tokens.GetMultiPurposeToken({"secret", MultipurposeTokenType::ReinstallationPassphrase}); });
    EXPECT_EQ(missing.code, 1802);
    // The text may be a passphrase: the message does not show it.
    EXPECT_EQ(missing.message, "Token (***, ReinstallationPassphrase) is not found in the database");
}

// After removal, both lookup and a second removal give 1802. Re-adding the same key then succeeds,
// and its new creation time 5 is what reads back.
TEST_F(TokenTest, RemovedTokenIsGoneAndCanBeAddedAgain) {
    const MultiPurposeToken key{"t", MultipurposeTokenType::ReinstallationPassphrase};
    m_tokens.AddMultiPurposeToken(MakeToken("t", key.TokenType));
    m_tokens.RemoveMultiPurposeToken(key);
    EXPECT_EQ(CatchFailure([&] { m_tokens.GetMultiPurposeToken(key); }).code, 1802);
    EXPECT_EQ(CatchFailure([&] { m_tokens.RemoveMultiPurposeToken(key); }).code, 1802);
    m_tokens.AddMultiPurposeToken(MakeToken("t", key.TokenType, 5));
    EXPECT_EQ(m_tokens.GetMultiPurposeToken(key).CreationTime, UnixTime::FromSeconds(5));
}

// A 50-byte text round-trips with its params. A 51-byte lookup fails with 1802 instead of matching
// the stored text by its prefix, and a 51-byte add fails.
TEST_F(TokenTest, FiftyByteTextsAreStoredLongerOnesNeitherStoredNorFoundByPrefix) {
    const std::string fifty(50, 'k');
    m_tokens.AddMultiPurposeToken(MakeToken(fifty, MultipurposeTokenType::ReinstallationPassphrase));
    EXPECT_EQ(m_tokens.GetMultiPurposeToken({fifty, MultipurposeTokenType::ReinstallationPassphrase}).Params,
              "p=" + fifty);
    EXPECT_EQ(CatchFailure([&] {
                  m_tokens.GetMultiPurposeToken({fifty + "z", MultipurposeTokenType::ReinstallationPassphrase});
              }).code,
              1802);
    EXPECT_NE(CatchFailure([&] {
                  m_tokens.AddMultiPurposeToken(MakeToken(fifty + "z", MultipurposeTokenType::SoftwareServiceAgreement));
              },
                           true)
                  .message,
              "");
    // The refused add was under `SoftwareServiceAgreement`, and that type still enumerates empty,
    // so nothing was appended.
    EXPECT_TRUE(Drain(*m_tokens.EnumerateMultiPurposeTokens(MultipurposeTokenType::SoftwareServiceAgreement)).empty());
}

// Enumeration filters by type. It yields "a" and "c" in add order and skips "b", which is a
// passphrase.
TEST_F(TokenTest, EnumeratesOneTypeOnly) {
    m_tokens.AddMultiPurposeToken(MakeToken("a", MultipurposeTokenType::SoftwareServiceAgreement));
    m_tokens.AddMultiPurposeToken(MakeToken("b", MultipurposeTokenType::ReinstallationPassphrase));
    m_tokens.AddMultiPurposeToken(MakeToken("c", MultipurposeTokenType::SoftwareServiceAgreement));
    std::vector<std::string> texts;
    for (const auto& t : Drain(*m_tokens.EnumerateMultiPurposeTokens(MultipurposeTokenType::SoftwareServiceAgreement))) {
        texts.push_back(t.Token.TokenString);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "multipurpose_token"), "1105DBB82E71DD3D8588");
}

// Fixture pairing a fresh folder with an EULA persistency over `m_factory`.
class EulaTest : public FolderFixture {
protected:
    EulaPersistencyCodeBase m_eulas{m_factory};
};

// `SaveEula` is keyed by partner: the second save for partner 8 replaces the first, so the
// 200-second acceptance is read back and only two records exist in all.
TEST_F(EulaTest, SaveReplacesThePartnersRecordAndAbsentValuesStayAbsent) {
    EulaInfo eula;
    eula.PartnerId = 8;
    eula.UserId = 3;
    eula.RepresentativeName = "Ann";
    eula.AcceptanceTimestamp = UnixTime::FromSeconds(100);
    m_eulas.SaveEula(eula);
    eula.AcceptanceTimestamp = UnixTime::FromSeconds(200);
    m_eulas.SaveEula(eula);
    EXPECT_EQ(m_eulas.GetEula(8), eula);

    // A record with only a zero decline time reads back equal. The zero time stays present, and
    // unset members stay absent rather than becoming zero.
    EulaInfo declined;
    declined.PartnerId = 2;
    declined.DeclinementTimestamp = UnixTime::FromSeconds(0);
    m_eulas.SaveEula(declined);
    EXPECT_EQ(m_eulas.GetEula(2), declined);

    // Partner 2 is yielded before partner 8, although partner 8 was saved first.
    const auto all = Drain(*m_eulas.EnumerateEulas());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].PartnerId, 2);
    EXPECT_EQ(all[1].PartnerId, 8);
    EXPECT_EQ(CatchFailure([&] { m_eulas.GetEula(5); }).message, "Eula information for partner #5 wasn't found in database");
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "eula"), "94A9360AC490A74B947D");
}

// Both 2^31 seconds and -5 seconds are refused with 1800, and the message names PSTPNTIME. The
// stored record is unchanged by either attempt.
TEST_F(EulaTest, TimesTheFieldCannotHoldAreRefusedAndTheRecordKept) {
    EulaInfo eula;
    eula.PartnerId = 8;
    eula.AcceptanceTimestamp = UnixTime::FromSeconds(100);
    m_eulas.SaveEula(eula);
    for (int64_t seconds : {2147483648LL, -5LL}) {
        EulaInfo bad = eula;
        bad.PostponementTimestamp = UnixTime::FromSeconds(seconds);
        const Failure failure = CatchFailure([&] { m_eulas.SaveEula(bad); });
        EXPECT_EQ(failure.code, 1800) << seconds;
        EXPECT_NE(failure.message.find("PSTPNTIME"), std::string::npos) << failure.message;
    }
    EXPECT_EQ(m_eulas.GetEula(8), eula);
}

}  // namespace

namespace {

using namespace persistency_test;

// A passphrase must not leave through any failure text.
TEST(TokenSecrecyTest, NoFailureTextShowsTheTokenText) {
    // Uses its own folder and factory rather than a fixture. The token added first makes the
    // duplicate in the first call possible.
    TempFolder folder;
    CodeBaseTableFactory factory(folder.Path().string());
    MultiPurposeTokenPersistencyCodeBase tokens(factory);
    const std::string secret = "PassphraseXyz";
    tokens.AddMultiPurposeToken(MakeToken(secret, MultipurposeTokenType::ReinstallationPassphrase));
    // The four calls fail in four different ways: a duplicate add, a lookup of an unknown text, a
    // removal under the wrong type, and an add of an over-long text. Each failure is checked to
    // have a non-empty message that does not contain the secret.
    const std::vector<std::function<void()>> calls = {
        [&] { tokens.AddMultiPurposeToken(MakeToken(secret, MultipurposeTokenType::ReinstallationPassphrase)); },
        [&] { tokens.GetMultiPurposeToken({secret + "2", MultipurposeTokenType::ReinstallationPassphrase}); },
        [&] { tokens.RemoveMultiPurposeToken({secret, MultipurposeTokenType::SoftwareServiceAgreement}); },
        [&] {
            // The over-long text starts with the secret, so even the length failure must not echo
            // it.
            tokens.AddMultiPurposeToken(MakeToken(secret + std::string(50, 'x'), MultipurposeTokenType::SoftwareServiceAgreement));
        },
    };
    for (const auto& call : calls) {
        const Failure failure = CatchFailure(call, true);
        EXPECT_NE(failure.message, "");
        EXPECT_EQ(failure.message.find(secret), std::string::npos) << failure.message;
    }
    // The duplicate message shows the text masked as "***" and names the type. Its code is 1801.
    EXPECT_EQ(CatchFailure(calls[0]).message, "Token (***, ReinstallationPassphrase) is already in the database");
    EXPECT_EQ(CatchFailure(calls[0]).code, 1801);
}

}  // namespace
