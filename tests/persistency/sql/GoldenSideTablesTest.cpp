/*
 * Pins the exact MySQL text each side-table persistency class prepares, by calling each method
 * once against FakeSqlConnection and comparing the newest entry in Prepared. Inserts use plain ?
 * markers, while WHERE clauses number their parameters from ?101. The fake returns no rows, so
 * single-row getters are expected to throw, yet their statement text was already recorded and is
 * checked after the failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "FakeSqlConnection.h"
#include "persistency/sql/AccountKeyPersistencySql.h"
#include "persistency/sql/MultiPurposeTokenPersistencySql.h"
#include "persistency/sql/NotificationAmazonSesEmailPersistencySql.h"
#include "persistency/sql/PartnerSidePersistencySql.h"

namespace sqltest {
namespace {

// The MySQL texts of the side tables' statements, as the server receives
// them; the migration's peers on the other side read the same tables.
TEST(GoldenSideTablesTest, SideTableStatementsRenderTheirMySqlTexts) {
    FakeSqlConnection connection;
    // Reads the newest prepared text each time it is called, so every check sees the statement of
    // the call just before it.
    auto last = [&]() { return connection.Prepared.back(); };

    MultiPurposeTokenPersistencySql tokens(connection);
    tokens.AddMultiPurposeToken({{"t", MultipurposeTokenType::ReinstallationPassphrase}, UnixTime(), ""});
    EXPECT_EQ(last(), "INSERT INTO MultiPurposeToken(CreationTime, Parameters, Token, TokenType) VALUES (?, ?, ?, ?)");
    tokens.RemoveMultiPurposeToken({"t", MultipurposeTokenType::ReinstallationPassphrase});
    // The key is matched on TokenType first, then Token, numbered 101 and 102.
    EXPECT_EQ(last(),
              "DELETE FROM MultiPurposeToken WHERE ((MultiPurposeToken.TokenType = ?101) AND "
              "(MultiPurposeToken.Token = ?102))");
    // With no rows scripted the lookup fails, but only after its statement was prepared.
    EXPECT_ANY_THROW(tokens.GetMultiPurposeToken({"t", MultipurposeTokenType::ReinstallationPassphrase}));
    EXPECT_EQ(last(),
              "SELECT CreationTime, Parameters, Token, TokenType FROM MultiPurposeToken WHERE "
              "((MultiPurposeToken.TokenType = ?101) AND (MultiPurposeToken.Token = ?102))");

    NotificationAmazonSesEmailPersistencySql traits(connection);
    traits.AddEmailTraits(NotificationAmazonSesEmailTraits());
    EXPECT_EQ(last(), "INSERT INTO AmazonSesVerification(EmailAddress, Endpoint, State, ModificationTime) VALUES "
                      "(?, ?, ?, ?)");
    traits.RemoveEmailTraits(1);
    EXPECT_EQ(last(), "DELETE FROM AmazonSesVerification WHERE (AmazonSesVerification.Id = ?101)");
    // No row is read; requesting the iterator is enough to prepare its statement.
    traits.EnumerateEmailTraitsByEndpoint("e");
    EXPECT_EQ(last(),
              "SELECT Id, EmailAddress, Endpoint, State, ModificationTime FROM AmazonSesVerification WHERE "
              "(AmazonSesVerification.Endpoint = ?101) ORDER BY AmazonSesVerification.Id ASC");

    AutoDeploymentHistoryPersistencySql history(connection);
    history.AddAutoDeploymentHistory({1, "k"});
    // The account-keyed tables that follow share this insert-then-lookup pattern, with AccountId
    // as the only filter.
    EXPECT_EQ(last(), "INSERT INTO AutoDeploymentHistory(AccountId, DeploymentKey) VALUES (?, ?)");
    EXPECT_ANY_THROW(history.GetAutoDeploymentHistory(1));
    EXPECT_EQ(last(),
              "SELECT AccountId, DeploymentKey FROM AutoDeploymentHistory WHERE (AutoDeploymentHistory.AccountId = "
              "?101)");

    EncryptionKeyFingerprintPersistencySql fingerprints(connection);
    fingerprints.AddEncryptionKeyFingerprint({1, "f", "s"});
    EXPECT_EQ(last(), "INSERT INTO EncryptionKeyFingerprint(AccountId, Fingerprint, Salt) VALUES (?, ?, ?)");
    EXPECT_ANY_THROW(fingerprints.GetEncryptionKeyFingerprint(1));
    EXPECT_EQ(last(),
              "SELECT AccountId, Fingerprint, Salt FROM EncryptionKeyFingerprint WHERE "
              "(EncryptionKeyFingerprint.AccountId = ?101)");

    EulaPersistencySql eulas(connection);
    eulas.SetEulaInfo(EulaInfo());
    // SetEulaInfo is an upsert: on a duplicate key every column, key columns included, is
    // overwritten from the new values.
    EXPECT_EQ(last(),
              "INSERT INTO Eula(PartnerId, UserId, RepresentativeName, RepresentativeRole, AcceptanceTime, "
              "PostponementTime, DeclinementTime) VALUES (?, ?, ?, ?, ?, ?, ?) ON DUPLICATE KEY UPDATE "
              "PartnerId=VALUES(PartnerId), UserId=VALUES(UserId), RepresentativeName=VALUES(RepresentativeName), "
              "RepresentativeRole=VALUES(RepresentativeRole), AcceptanceTime=VALUES(AcceptanceTime), "
              "PostponementTime=VALUES(PostponementTime), DeclinementTime=VALUES(DeclinementTime)");
    eulas.EnumerateEulaInfos();
    EXPECT_EQ(last(),
              "SELECT PartnerId, UserId, RepresentativeName, RepresentativeRole, AcceptanceTime, PostponementTime, "
              "DeclinementTime FROM Eula");

    InvitationLinkPersistencySql links(connection);
    links.AddInvitationLink(1, "l");
    EXPECT_EQ(last(), "INSERT INTO InvitationLink(PartnerId, Link) VALUES (?, ?)");
    EXPECT_ANY_THROW(links.GetInvitationLink(1));
    EXPECT_EQ(last(), "SELECT PartnerId, Link FROM InvitationLink WHERE (InvitationLink.PartnerId = ?101)");

    DefragmentationOptionPersistencySql options(connection);
    options.AddDefragmentationOption(DefragmentationOption());
    EXPECT_EQ(last(),
              "INSERT INTO DefragmentationOption(PartnerId, LowStorageEfficiencyLimit, HighStorageEfficiencyLimit, "
              "CabinetEfficiencyLimit, CabinetCountLimit) VALUES (?, ?, ?, ?, ?)");
    options.ModifyDefragmentationOption(DefragmentationOption());
    // PartnerId appears only in the WHERE clause; the four limits are the updated columns, bound
    // with plain ? markers.
    EXPECT_EQ(last(),
              "UPDATE DefragmentationOption SET LowStorageEfficiencyLimit = ?, HighStorageEfficiencyLimit = ?, "
              "CabinetEfficiencyLimit = ?, CabinetCountLimit = ? WHERE (DefragmentationOption.PartnerId = ?101)");
    options.RemoveDefragmentationOption(1);
    EXPECT_EQ(last(), "DELETE FROM DefragmentationOption WHERE (DefragmentationOption.PartnerId = ?101)");
}

}  // namespace
}  // namespace sqltest
