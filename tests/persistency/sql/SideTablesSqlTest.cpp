/*
 * Exercises several small persistency classes on the management schema across the SQL back-ends.
 * These are multi-purpose tokens, email sender traits, account-keyed deployment history and key
 * fingerprints, EULA records, invitation links and defragmentation options. The fixture's helpers
 * insert parent Partner, User and Account rows by plain SQL so foreign keys can be met, count
 * rows, and run a query through the back-end's own command-line client. Each test writes through a
 * class, reads back through the same class, and checks constraint failures, not-found messages and
 * row counts. One test runs failing inserts inside a transaction the way a migration copies
 * records, and another confirms the stored columns from outside the program.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/MySqlSchema.h"
#include "persistency/schema/SqliteSchema.h"
#include "persistency/sql/AccountKeyPersistencySql.h"
#include "persistency/sql/MultiPurposeTokenPersistencySql.h"
#include "persistency/sql/NotificationAmazonSesEmailPersistencySql.h"
#include "persistency/sql/PartnerSidePersistencySql.h"
#include "tests/support/ErrorText.h"
#include "tests/support/ProgramRun.h"

namespace sqltest {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class SideTablesSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    void Run(const std::string& sql) { db::PrepareSqlText(*m_connection, sql)->Execute(); }

    void AddPartner(int32_t id) { Run("INSERT INTO Partner(Id) VALUES (" + std::to_string(id) + ")"); }
    // The user's Name is built from its id, 'u' followed by the id, so several users get distinct
    // names; the other required columns get fixed values.
    void AddUser(int32_t id, int32_t partner) {
        Run("INSERT INTO User(Id, RemovalTime, PartnerId, Name, Password, RoleId, PasswordHash) VALUES (" +
            std::to_string(id) + ", 0, " + std::to_string(partner) + ", 'u" + std::to_string(id) + "', 'x', 1, 'h')");
    }
    // Name and Token are built from the id, so id 17 gives 'a17' and 't17'; the remaining columns
    // get fixed values.
    void AddAccount(int32_t id) {
        const std::string n = std::to_string(id);
        Run("INSERT INTO Account(Id, Name, Password, Token, Type, CreationTime, ExpirationTime, PartnerId, "
            "ProductId, LocationId, RemovalTime) VALUES (" +
            n + ", 'a" + n + "', 'p', 't" + n + "', 1, 1, 2, 1, 1, 1, 0)");
    }
    // Counts every row of the named table through the fixture's QueryInt.
    int64_t Rows(const std::string& table) { return QueryInt("SELECT COUNT(*) FROM " + table); }

    // The query's tab-separated rows as the back-end's own client prints them.
    std::string PeerClientRows(const std::string& sql) {
        const std::string& uri = m_database->Uri();
        // For SQLite, the URI after its first nine characters is passed to sqlite3 as the database
        // file, with a tab separator to match the MariaDB batch output.
        if (!IsMySql())
            return testsupport::ShellOutput("sqlite3 -separator '\t' '" + uri.substr(9) + "' \"" + sql +
                                            "\"");
        std::smatch parts;
        // The groups are user, password, host, port and database; -N drops column names and -B
        // prints tab-separated rows. A URI that does not match yields a fixed text that fails the
        // comparison.
        const std::regex form("mysql://([^:]+):([^@]+)@([^:]+):([0-9]+)/(.+)");
        if (!std::regex_match(uri, parts, form)) return "unexpected uri";
        return testsupport::ShellOutput("mariadb -N -B -h " + parts[3].str() + " -P " + parts[4].str() +
                                        " -u " + parts[1].str() + " -p" + parts[2].str() + " " +
                                        parts[5].str() + " -e \"" + sql + "\"");
    }
};

// Applying the schema a second time over the fixture's database must neither throw nor leave rows
// in the side tables.
TEST_P(SideTablesSqlTest, SchemaWithTheSideTablesAppliesASecondTime) {
    const SchemaDefinition schema = Schema();
    if (IsMySql()) {
        // MySQL applies the schema in one call; SQLite creates the tables and then the indexes as
        // a separate step.
        EXPECT_NO_THROW(ApplyMySqlSchema(schema, *m_connection));
    } else {
        EXPECT_NO_THROW(CreateSqliteSchema(schema, *m_connection, true));
        EXPECT_NO_THROW(CreateSqliteIndexes(schema, *m_connection));
    }
    EXPECT_EQ(Rows("MultiPurposeToken") + Rows("Eula") + Rows("DefragmentationOption"), 0);
}

TEST_P(SideTablesSqlTest, TokensAreKeyedByTextAndTypeAndNeverShownInFailures) {
    MultiPurposeTokenPersistencySql tokens(*m_connection);
    // A token's key is its text together with its type, so the same text under another type is a
    // different row.
    MultiPurposeTokenInfo passphrase{{"secret-pass", MultipurposeTokenType::ReinstallationPassphrase},
                                     UnixTime::FromSeconds(1700000000), ""};
    tokens.AddMultiPurposeToken(passphrase);
    EXPECT_EQ(tokens.GetMultiPurposeToken(passphrase.Token), passphrase);

    const MultiPurposeToken otherType{"secret-pass", MultipurposeTokenType::SoftwareServiceAgreement};
    // The message masks the token text as *** and shows only the type.
    EXPECT_EQ(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { tokens.GetMultiPurposeToken(otherType); }),
        "Token (***, SoftwareServiceAgreement) is not found in the database");
    const MultiPurposeTokenInfo agreement{otherType, UnixTime::FromSeconds(5), "{\"a\":1}"};
    tokens.AddMultiPurposeToken(agreement);
    // Re-adding the passphrase collides on its own text and type, while the row that shares only
    // its text was accepted.
    EXPECT_THROW(tokens.AddMultiPurposeToken(passphrase), db::UniqueKeyConstraintException);

    // Enumeration by type returns the agreement row alone.
    auto listed = tokens.EnumerateMultiPurposeTokens(MultipurposeTokenType::SoftwareServiceAgreement);
    MultiPurposeTokenInfo row;
    ASSERT_TRUE(listed->Next(row));
    EXPECT_EQ(row, agreement);
    EXPECT_FALSE(listed->Next(row));
    listed.reset();

    tokens.RemoveMultiPurposeToken(passphrase.Token);
    EXPECT_THAT(testsupport::ErrorText<db::EntityNotFoundException>(
                    [&] { tokens.RemoveMultiPurposeToken(passphrase.Token); }),
                StartsWith("Entity to delete was not found. Query: DELETE FROM MultiPurposeToken WHERE"));
    // Removing the passphrase leaves the other type's row, so one row remains and the passphrase
    // type lists nothing.
    EXPECT_FALSE(tokens.EnumerateMultiPurposeTokens(MultipurposeTokenType::ReinstallationPassphrase)->Next(row));
    EXPECT_EQ(Rows("MultiPurposeToken"), 1);
}

TEST_P(SideTablesSqlTest, SenderTraitsMergeSetMembersAndListAnEndpointInIdOrder) {
    NotificationAmazonSesEmailPersistencySql traits(*m_connection);
    // Builds a record with every member set, as an add needs; the partial record further down
    // shows the failure otherwise.
    auto record = [](const std::string& address, const std::string& endpoint) {
        NotificationAmazonSesEmailTraits t;
        t.EmailAddress = address;
        t.Endpoint = endpoint;
        t.State = 0;
        t.ModificationTime = UnixTime::FromSeconds(100);
        return t;
    };
    const int32_t first = traits.AddEmailTraits(record("a@example.org", "eu"));
    const int32_t second = traits.AddEmailTraits(record("b@example.org", "us"));
    const int32_t third = traits.AddEmailTraits(record("c@example.org", "eu"));
    // Lookup by id and lookup by email address find the same record.
    EXPECT_EQ(traits.GetEmailTraitsById(first), traits.GetEmailTraitsByEmail("a@example.org"));
    EXPECT_EQ(traits.GetEmailTraitsById(second).Endpoint.Value(), "us");

    NotificationAmazonSesEmailTraits change;
    change.EmailAddress = std::string("a@example.org");
    change.State = 1;
    // Modify is keyed by email address and merges only the set members: State becomes 1, while
    // Endpoint and ModificationTime keep their stored values.
    traits.ModifyEmailTraits(change);
    const NotificationAmazonSesEmailTraits changed = traits.GetEmailTraitsById(first);
    EXPECT_EQ(changed.State.Value(), 1);
    EXPECT_EQ(changed.Endpoint.Value(), "eu");
    EXPECT_EQ(changed.ModificationTime.Value(), UnixTime::FromSeconds(100));

    change.EmailAddress = std::string("missing@example.org");
    // The not-found messages quote the email address or the id that was looked for.
    EXPECT_EQ(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { traits.ModifyEmailTraits(change); }),
        "NotificationAmazonSesEmailTraits with email 'missing@example.org' is not found in the database");
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { traits.GetEmailTraitsById(7777); }),
              "NotificationAmazonSesEmailTraits with id= 7777 is not found in the database");

    std::vector<int32_t> ids;
    // Listing one endpoint returns its records in id order: first and third, never second.
    auto rows = traits.EnumerateEmailTraitsByEndpoint("eu");
    NotificationAmazonSesEmailTraits row;
    while (rows->Next(row)) ids.push_back(row.Id.Value());
    rows.reset();
    EXPECT_EQ(ids, (std::vector<int32_t>{first, third}));

    traits.RemoveEmailTraits(second);
    EXPECT_THAT(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { traits.RemoveEmailTraits(second); }),
        StartsWith("Entity to delete was not found. Query: DELETE FROM AmazonSesVerification"));
    // An unset member binds NULL into a column that takes none.
    NotificationAmazonSesEmailTraits partial;
    partial.EmailAddress = std::string("d@example.org");
    // The add is refused with a ConstraintException, and no row is stored.
    EXPECT_THROW(traits.AddEmailTraits(partial), db::ConstraintException);
    // On MySQL the email lookup and its unique key ignore letter case. An upper-case address finds
    // the first record, and a mixed-case copy of the third collides.
    if (IsMySql()) {
        EXPECT_EQ(traits.GetEmailTraitsByEmail("A@EXAMPLE.ORG").Id.Value(), first);
        EXPECT_THROW(traits.AddEmailTraits(record("C@Example.org", "eu")), db::UniqueKeyConstraintException);
    }
    // Three were added and one was removed, and the refused adds stored nothing, which leaves two
    // rows.
    EXPECT_EQ(Rows("AmazonSesVerification"), 2);
}

// Both account-keyed tables: one row per account, a missing account refused
// by the statement itself.
TEST_P(SideTablesSqlTest, AccountKeyedRowsAreAddedOnceAndNeedTheirAccount) {
    // Account 17 is the only parent; account 18 never exists, so its adds break the foreign key.
    AddAccount(17);
    AutoDeploymentHistoryPersistencySql history(*m_connection);
    EncryptionKeyFingerprintPersistencySql fingerprints(*m_connection);

    EXPECT_EQ(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { history.GetAutoDeploymentHistory(17); }),
        "AutoDeploymentHistoryInfo for AccountId #17 not found in the database");
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>(
                  [&] { fingerprints.GetEncryptionKeyFingerprint(17); }),
              "EncryptionKeyFingerprintInfo with AccountId #17 not found in the database");

    // Empty strings are accepted and read back as empty.
    history.AddAutoDeploymentHistory({17, ""});
    fingerprints.AddEncryptionKeyFingerprint({17, "F", ""});
    EXPECT_EQ(history.GetAutoDeploymentHistory(17), (AutoDeploymentHistoryInfo{17, ""}));
    EXPECT_EQ(fingerprints.GetEncryptionKeyFingerprint(17), (EncryptionKeyFingerprintInfo{17, "F", ""}));

    // A second row for account 17 fails on the unique key and does not overwrite the first, whose
    // key stays empty.
    EXPECT_THROW(history.AddAutoDeploymentHistory({17, "other"}), db::UniqueKeyConstraintException);
    EXPECT_THROW(fingerprints.AddEncryptionKeyFingerprint({17, "G", "s"}), db::UniqueKeyConstraintException);
    EXPECT_THROW(history.AddAutoDeploymentHistory({18, "k"}), db::ForeignKeyConstraintException);
    EXPECT_THROW(fingerprints.AddEncryptionKeyFingerprint({18, "F", "s"}), db::ForeignKeyConstraintException);
    EXPECT_EQ(history.GetAutoDeploymentHistory(17).DeploymentKey, "");
    EXPECT_EQ(Rows("AutoDeploymentHistory") + Rows("EncryptionKeyFingerprint"), 2);
}

TEST_P(SideTablesSqlTest, EulaIsReplacedWholeAndMayNameNoUser) {
    AddPartner(42);
    // User 5 belongs to partner 42, so an accepted record can name it.
    AddUser(5, 42);
    EulaPersistencySql eulas(*m_connection);
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { eulas.GetEulaInfo(42); }),
              "EulaInfo with PartnerId #42 not found in the database");

    EulaInfo accepted;
    accepted.PartnerId = 42;
    accepted.UserId = 5;
    accepted.AcceptanceTimestamp = UnixTime::FromSeconds(1000);
    eulas.SetEulaInfo(accepted);
    EXPECT_EQ(eulas.GetEulaInfo(42), accepted);

    // A representative's answer: no user, only a postponement.
    EulaInfo postponed;
    postponed.PartnerId = 42;
    postponed.RepresentativeName = "Ann";
    postponed.RepresentativeRole = "CFO";
    postponed.PostponementTimestamp = UnixTime::FromSeconds(2000);
    // The second set replaces the whole record: the user and acceptance time from the first are
    // gone, and the table still holds one row.
    eulas.SetEulaInfo(postponed);
    EXPECT_EQ(eulas.GetEulaInfo(42), postponed);
    EXPECT_EQ(Rows("Eula"), 1);

    EulaInfo orphan = accepted;
    // A user id with no User row, or partner 43 with no Partner row, each break a foreign key. The
    // stored postponement stays, as the enumeration shows.
    orphan.UserId = 99;
    EXPECT_THROW(eulas.SetEulaInfo(orphan), db::ForeignKeyConstraintException);
    orphan.PartnerId = 43;
    orphan.UserId = 5;
    EXPECT_THROW(eulas.SetEulaInfo(orphan), db::ForeignKeyConstraintException);

    auto rows = eulas.EnumerateEulaInfos();
    EulaInfo row;
    ASSERT_TRUE(rows->Next(row));
    EXPECT_EQ(row, postponed);
    EXPECT_FALSE(rows->Next(row));
}

TEST_P(SideTablesSqlTest, InvitationLinkIsAddedOncePerPartner) {
    AddPartner(9);
    InvitationLinkPersistencySql links(*m_connection);
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { links.GetInvitationLink(9); }),
              "InvitationLink (PartnerId: 9) not found in the database.");
    // An empty link is stored and read back as empty. A second add for partner 9, and one for
    // partner 10 which does not exist, both fail and leave it unchanged.
    links.AddInvitationLink(9, "");
    EXPECT_EQ(links.GetInvitationLink(9), "");
    EXPECT_THROW(links.AddInvitationLink(9, "https://x"), db::UniqueKeyConstraintException);
    EXPECT_THROW(links.AddInvitationLink(10, "https://x"), db::ForeignKeyConstraintException);
    EXPECT_EQ(links.GetInvitationLink(9), "");
}

TEST_P(SideTablesSqlTest, UnsetLimitsAreStoredAsNullAndReadBackUnset) {
    AddPartner(1);
    AddPartner(2);
    DefragmentationOptionPersistencySql options(*m_connection);
    DefragmentationOption unset;
    unset.PartnerId = 1;
    // Only PartnerId is set, so the limits are stored as NULL. The returned id is copied into the
    // expected record because the read fills Id.
    const int32_t id = options.AddDefragmentationOption(unset);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM DefragmentationOption WHERE CabinetCountLimit IS NULL"), 1);

    DefragmentationOption read;
    ASSERT_TRUE(options.GetDefragmentationOption(1, read));
    unset.Id = id;
    EXPECT_EQ(read, unset);

    // The record's Id is 0, yet the modify finds the row by PartnerId 1, and the read shows the
    // stored id with the new limits.
    DefragmentationOption limits{0, 1, 10, 90, 0, 4000000};
    options.ModifyDefragmentationOption(limits);
    ASSERT_TRUE(options.GetDefragmentationOption(1, read));
    EXPECT_EQ(read, (DefragmentationOption{id, 1, 10, 90, 0, 4000000}));

    // A partner without a row: nothing found, nothing changed, nothing failed.
    DefragmentationOption untouched{77, 77, 1, 2, 3, 4};
    // Partner 2 has no row, so Get returns false without touching the output record.
    EXPECT_FALSE(options.GetDefragmentationOption(2, untouched));
    EXPECT_EQ(untouched, (DefragmentationOption{77, 77, 1, 2, 3, 4}));
    limits.PartnerId = 2;
    // Modify and remove on partner 2 neither throw nor create a row, which is why the add for
    // partner 2 below succeeds.
    EXPECT_NO_THROW(options.ModifyDefragmentationOption(limits));
    EXPECT_NO_THROW(options.RemoveDefragmentationOption(2));

    // Partner 1 already has a row, and partner 3 has no Partner row.
    EXPECT_THROW(options.AddDefragmentationOption(unset), db::UniqueKeyConstraintException);
    unset.PartnerId = 3;
    EXPECT_THROW(options.AddDefragmentationOption(unset), db::ForeignKeyConstraintException);
    unset.PartnerId = 2;
    const int32_t secondId = options.AddDefragmentationOption(unset);

    std::vector<int32_t> partners;
    auto rows = options.EnumerateDefragmentationOptions();
    while (rows->Next(read)) partners.push_back(read.PartnerId);
    rows.reset();
    EXPECT_EQ(partners, (std::vector<int32_t>{1, 2}));
    // The later add gets the larger id.
    EXPECT_GT(secondId, id);
    options.RemoveDefragmentationOption(1);
    EXPECT_EQ(Rows("DefragmentationOption"), 1);
}

// As the migration copies records: inside one transaction, a record that
// names a missing partner, user or account fails alone and is skipped; the
// others commit.
TEST_P(SideTablesSqlTest, OrphanRecordsFailAloneInsideAMigrationTransaction) {
    AddPartner(1);
    AddUser(1, 1);
    AddAccount(1);
    EulaPersistencySql eulas(*m_connection);
    DefragmentationOptionPersistencySql options(*m_connection);
    AutoDeploymentHistoryPersistencySql history(*m_connection);
    InvitationLinkPersistencySql links(*m_connection);

    EulaInfo eulaWithMissingUser;
    eulaWithMissingUser.PartnerId = 1;
    // Partner 1 exists but user 2 does not, and neither partner 2 nor account 2 exists.
    eulaWithMissingUser.UserId = 2;
    DefragmentationOption orphanOption;
    orphanOption.PartnerId = 2;
    const std::vector<std::function<void()>> orphans = {
        [&] { eulas.SetEulaInfo(eulaWithMissingUser); },
        [&] { options.AddDefragmentationOption(orphanOption); },
        [&] { history.AddAutoDeploymentHistory({2, "k"}); },
        [&] { links.AddInvitationLink(2, "l"); },
    };
    // All orphan adds run inside one open transaction, and each foreign-key failure is caught and
    // counted. The transaction must stay usable after each failure so that the two valid records
    // still commit.
    m_connection->Begin();
    int skipped = 0;
    for (const auto& orphan : orphans) {
        try {
            orphan();
        } catch (const db::ForeignKeyConstraintException&) {
            ++skipped;
        }
    }
    EulaInfo eula;
    eula.PartnerId = 1;
    eula.UserId = 1;
    eulas.SetEulaInfo(eula);
    history.AddAutoDeploymentHistory({1, "k"});
    // The commit must succeed after the caught failures. The orphans left no rows in any of the
    // four tables.
    ASSERT_NO_THROW(m_connection->Commit());
    EXPECT_EQ(skipped, 4);
    EXPECT_EQ(Rows("Eula") + Rows("AutoDeploymentHistory"), 2);
    EXPECT_EQ(Rows("DefragmentationOption") + Rows("InvitationLink"), 0);
}

// The back-ends' own clients read what the classes stored: times as seconds,
// unset values as NULL.
TEST_P(SideTablesSqlTest, PeerClientsReadTheStoredRows) {
    AddPartner(42);
    EulaPersistencySql eulas(*m_connection);
    EulaInfo eula;
    eula.PartnerId = 42;
    eula.RepresentativeName = "Ann";
    eula.AcceptanceTimestamp = UnixTime::FromSeconds(1700000000);
    eulas.SetEulaInfo(eula);
    DefragmentationOptionPersistencySql options(*m_connection);
    DefragmentationOption option;
    option.PartnerId = 42;
    option.CabinetCountLimit = 12;
    options.AddDefragmentationOption(option);

    // The acceptance time reads back as plain seconds, and the unset user as NULL, so IS NULL
    // prints 1.
    EXPECT_EQ(PeerClientRows("SELECT PartnerId, RepresentativeName, AcceptanceTime, UserId IS NULL FROM Eula"),
              "42\tAnn\t1700000000\t1\n");
    // The set limit shows as 12, and an unset limit is NULL.
    EXPECT_EQ(PeerClientRows("SELECT CabinetCountLimit, LowStorageEfficiencyLimit IS NULL FROM DefragmentationOption"),
              "12\t1\n");
}

QUINDLE_SQL_BACKENDS(SideTablesSqlTest);

}  // namespace
}  // namespace sqltest
