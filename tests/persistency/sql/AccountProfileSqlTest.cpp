/*
 * Runs the account profile persistency against a real database built from the management schema.
 * Each test gets a fresh partner row to own its profiles, and Profile builds a profile with JSON
 * settings. The tests check exact round trips, that a modify merges only the members it carries,
 * the exact not-found texts and constraint failures. They also check inserts that keep their ids,
 * and how each backend treats a ProfileData column that is not valid JSON.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/AccountProfilePersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::StartsWith;

class AccountProfileSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    void SetUp() override {
        SqlPersistencyTest::SetUp();
        if (!m_connection) return;
        // A profile must point at an existing partner; the NULL id lets the database choose one.
        dbtest::RunSql(*m_connection, "INSERT INTO Partner(Id) VALUES (NULL)");
        // The largest partner id is the row just inserted.
        m_partner = static_cast<int32_t>(QueryInt("SELECT MAX(Id) FROM Partner"));
        m_profiles = std::make_unique<AccountProfilePersistencySql>(*m_connection);
    }
    void TearDown() override {
        m_profiles.reset();
        SqlPersistencyTest::TearDown();
    }

    // Every member the test compares is set, so equality after a read covers the whole row.
    AccountProfileInfo Profile(const std::string& name) const {
        AccountProfileInfo profile;
        profile.PartnerId = m_partner;
        profile.Name = OptionalNonEmptyString(name);
        profile.Version = 3;
        AccountProfileData data;
        data.TemporaryFolderPath = OptionalNonEmptyString("/tmp/q");
        data.AutoUpdatePolicy = static_cast<AutoUpdatePolicy::Enum>(1);
        profile.ProfileData = data;
        return profile;
    }

    int32_t m_partner = 0;
    std::unique_ptr<AccountProfilePersistencySql> m_profiles;
};

TEST_P(AccountProfileSqlTest, ProfilesRoundTripAndMergeOnModify) {
    if (!m_connection) GTEST_SKIP();
    AccountProfileInfo profile = Profile("daily");
    profile.Id = 99;
    // The preset Id 99 is ignored; copying the returned id into profile lets the whole struct be
    // compared.
    const int32_t id = m_profiles->AddAccountProfile(profile);
    EXPECT_NE(id, 99);
    AccountProfileInfo read = m_profiles->GetAccountProfile(id);
    profile.Id = id;
    EXPECT_EQ(read, profile);

    AccountProfileInfo rename;
    rename.Id = id;
    rename.Name = OptionalNonEmptyString("nightly");
    // Only Name is present, so Version and ProfileData keep their stored values.
    m_profiles->ModifyAccountProfile(rename);
    read = m_profiles->GetAccountProfile(id);
    EXPECT_EQ(read.Name.Value().Get(), "nightly");
    EXPECT_EQ(read.Version.Value(), 3);
    EXPECT_EQ(read.ProfileData, profile.ProfileData);
    AccountProfileInfo version;
    version.Id = id;
    version.Version = 10;
    m_profiles->ModifyAccountProfile(version);
    EXPECT_EQ(m_profiles->GetAccountProfile(id).Version.Value(), 10);

    // A stored JSON null reads as absent settings.
    dbtest::RunSql(*m_connection, "UPDATE AccountProfile SET ProfileData = 'null'");
    read = m_profiles->GetAccountProfile(id);
    // The JSON null makes ProfileData absent, while Value() still yields default settings.
    EXPECT_FALSE(read.ProfileData.IsPresent());
    EXPECT_EQ(read.ProfileData.Value(), AccountProfileData());

    AccountProfileInfo item;
    // A partner id with no profiles gives an empty enumeration.
    EXPECT_FALSE(m_profiles->EnumerateAccountProfilesByPartnerId(m_partner + 1)->Next(item));
    ASSERT_TRUE(m_profiles->EnumerateAccountProfilesByPartnerId(m_partner)->Next(item));
    EXPECT_EQ(item.Id.Value(), id);
}

TEST_P(AccountProfileSqlTest, FailuresComeFromTheLookupOrTheTable) {
    if (!m_connection) GTEST_SKIP();
    const int32_t id = m_profiles->AddAccountProfile(Profile("daily"));
    EXPECT_EQ(testsupport::ErrorText([&] { m_profiles->GetAccountProfile(12345); }),
              "Account Profile #12345 not found in the database");
    // An info with no Id set is reported as profile #0.
    EXPECT_EQ(testsupport::ErrorText([&] { m_profiles->ModifyAccountProfile(AccountProfileInfo()); }),
              "Account Profile #0 not found in the database");
    // A second "daily" for the same partner is refused by a unique key.
    EXPECT_THROW(m_profiles->AddAccountProfile(Profile("daily")), db::UniqueKeyConstraintException);
    AccountProfileInfo orphan = Profile("orphan");
    orphan.PartnerId = m_partner + 50;
    // A partner id 50 past the one created matches no partner row, so the foreign key refuses it.
    EXPECT_THROW(m_profiles->AddAccountProfile(orphan), db::ForeignKeyConstraintException);

    AccountProfileInfo migrated = Profile("weekly");
    migrated.Id = 700;
    // The given Id 700 is kept.
    m_profiles->AddAccountProfileWithId(migrated);
    EXPECT_EQ(m_profiles->GetAccountProfile(700).Name.Value().Get(), "weekly");

    // MariaDB checks JSON columns itself; SQLite stores the text, and the read refuses it.
    const std::string corrupt = "UPDATE AccountProfile SET ProfileData = 'not json' WHERE Id = 700";
    if (IsMySql()) {
        EXPECT_THROW(dbtest::RunSql(*m_connection, corrupt), db::ConstraintException);
    } else {
        dbtest::RunSql(*m_connection, corrupt);
        EXPECT_THROW(m_profiles->GetAccountProfile(700), db::CorruptDatabaseException);
    }

    m_profiles->RemoveAccountProfile(id);
    // A second removal finds no row and names the delete query.
    EXPECT_THAT(testsupport::ErrorText([&] { m_profiles->RemoveAccountProfile(id); }),
                StartsWith("Entity to delete was not found. Query: "));
}

QUINDLE_SQL_BACKENDS(AccountProfileSqlTest);

}  // namespace
}  // namespace sqltest
