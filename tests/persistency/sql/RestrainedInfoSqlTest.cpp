/*
 * Runs the restrained-info persistency against the SQL back-ends the fixture supplies, with user
 * flags keyed by an existing User row and partner flags keyed by partner id. Each test builds a
 * RestrainedInfoPersistencySql on the fixture's connection and writes records. It then checks them
 * through the class's own getters and enumerators and through direct SQL counts. The checks
 * include the exception and message text for duplicate rows, missing parents and absent rows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/RestrainedInfoPersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::StartsWith;

class RestrainedInfoSqlTest : public SqlPersistencyTest {
protected:
    // Picks the management schema, which holds the User and RestrainedUserInfo tables these tests
    // touch.
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }
};

TEST_P(RestrainedInfoSqlTest, UserFlagsAreStoredUnsetAsNullAndUpdatedOnlyWhereSet) {
    // The parent User row 7 is inserted first; without it the restrained-info add would break the
    // foreign key, as the id 8 case further down shows.
    db::PrepareSqlText(*m_connection, "INSERT INTO User(Id, RemovalTime, PartnerId, Name, Password, RoleId, "
                                      "PasswordHash) VALUES (7, 0, 1, 'u', 'x', 1, 'h')")
        ->Execute();
    RestrainedInfoPersistencySql restrained(*m_connection);
    UserRestrainedInfo user;
    user.UserId = 7;
    user.Title = true;
    restrained.AddUserRestrainedInfo(user);
    EXPECT_EQ(restrained.GetUserRestrainedInfo(7), user);
    // Only Title was set, so the unset Name and PhoneNumber members are stored as SQL NULL rather
    // than as false.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM RestrainedUserInfo WHERE Name IS NULL AND PhoneNumber IS NULL"), 1);

    UserRestrainedInfo change;
    change.UserId = 7;
    change.PhoneNumber = false;
    // The change carries only PhoneNumber, so Title stays true: the expected record is the
    // original plus this one member.
    restrained.UpdateUserRestrainedInfo(change);
    user.PhoneNumber = false;
    EXPECT_EQ(restrained.GetUserRestrainedInfo(7), user);

    // A second add for user 7 hits the unique key; user 8 has no User row, so its add hits the
    // foreign key instead.
    EXPECT_THROW(restrained.AddUserRestrainedInfo(user), db::UniqueKeyConstraintException);
    user.UserId = 8;
    EXPECT_THROW(restrained.AddUserRestrainedInfo(user), db::ForeignKeyConstraintException);
    change.UserId = 8;
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>(
                  [&] { restrained.UpdateUserRestrainedInfo(change); }),
              "Restrained info for User #8 not found in the database");
    // After the removal, a second remove finds no row and reports the DELETE it ran, and
    // enumeration yields nothing.
    restrained.RemoveUserRestrainedInfo(7);
    EXPECT_THAT(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { restrained.RemoveUserRestrainedInfo(7); }),
        StartsWith("Entity to delete was not found. Query: DELETE FROM RestrainedUserInfo"));
    UserRestrainedInfo row;
    EXPECT_FALSE(restrained.EnumerateUserRestrainedInfo()->Next(row));
}

TEST_P(RestrainedInfoSqlTest, PartnerFlagsAreKeptOnePerPartnerBesideTheUsers) {
    RestrainedInfoPersistencySql restrained(*m_connection);
    PartnerRestrainedInfo partner;
    partner.PartnerId = 7;
    partner.PartnerInfo = true;
    partner.AccountInfo = false;
    restrained.AddPartnerRestrainedInfo(partner);
    EXPECT_EQ(restrained.GetPartnerRestrainedInfo(7), partner);
    EXPECT_THROW(restrained.AddPartnerRestrainedInfo(partner), db::UniqueKeyConstraintException);
    EXPECT_EQ(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { restrained.GetPartnerRestrainedInfo(9); }),
        "Restrained info for Partner #9 not found in the database");
    // Partner and user rows are kept apart: partner 7 has a record, yet user 7 has none.
    EXPECT_EQ(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { restrained.GetUserRestrainedInfo(7); }),
        "Restrained info for User #7 not found in the database");

    PartnerRestrainedInfo change;
    change.PartnerId = 7;
    change.AccountInfo = true;
    restrained.UpdatePartnerRestrainedInfo(change);
    partner.AccountInfo = true;
    PartnerRestrainedInfo row;
    // The update merges AccountInfo into the stored record, and enumeration holds exactly that one
    // row.
    auto all = restrained.EnumeratePartnerRestrainedInfo();
    ASSERT_TRUE(all->Next(row));
    EXPECT_EQ(row, partner);
    EXPECT_FALSE(all->Next(row));
}

QUINDLE_SQL_BACKENDS(RestrainedInfoSqlTest);

}  // namespace
}  // namespace sqltest
