/*
 * Checks that user views and each user's current view are stored and read back correctly on every
 * SQL backend that QUINDLE_SQL_BACKENDS registers, using the management schema with partner 1 and
 * users 7, 8 and 9 added in SetUp. Each test builds views with MakeSqlView and writes them through
 * UserSettingsPersistencySql. It then checks them by reading back through the same object, through
 * raw SQL counts, or through another reader of the stored JSON. Lists are drained by
 * UserSettingsIds in the order the iterator yields them, so each ElementsAre also checks the order
 * of the query.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "db/Transaction.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/UserSettingsPersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// Fills every member except Id and Current: two columns, a record count of 25 and a filter. A
// round-trip equality therefore compares every setting member.
UserSettingsInfo MakeSqlView(OptionalValue<int32_t> userId, const std::string& name, UserViewType::Enum type) {
    UserSettingsInfo view;
    view.UserId = userId;
    view.Name = OptionalNonEmptyString(name);
    view.Type = type;
    UserSettingsView settings;
    settings.Columns = std::vector<std::string>{"AN", "I78"};
    settings.RecordCount = 25;
    settings.StatisticsFilter = std::string("AN == 'x'");
    view.View = settings;
    return view;
}

// Drains the iterator, mapping each record through id and keeping the iterator's order. One
// default-constructed record is reused for every Next.
template <typename R>
std::vector<int32_t> UserSettingsIds(IForwardIterator<R>& rows, std::function<int32_t(const R&)> id) {
    std::vector<int32_t> ids;
    R record;
    while (rows.Next(record)) ids.push_back(id(record));
    return ids;
}

// Calls Value() on Id, so only records read back from the table, which carry their Id, may be
// passed here.
int32_t ViewIdOf(const UserSettingsInfo& view) { return view.Id.Value(); }
int32_t CurrentUserOf(const CurrentUserSettingsInfo& current) { return current.UserId; }

class UserSettingsSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    // The base SetUp may skip the backend, in which case nothing is seeded. Users are added under
    // partner 1, so the partner row goes in first.
    void SetUp() override {
        SqlPersistencyTest::SetUp();
        if (IsSkipped()) return;
        AddPartnerRow(1);
        for (int32_t user : {7, 8, 9}) AddUserRow(user, 1);
    }
};

TEST_P(UserSettingsSqlTest, ViewsKeepTheirSettingsAndAreListedByKind) {
    UserSettingsPersistencySql views(*m_connection);
    UserSettingsInfo custom = MakeSqlView(7, "Mine", UserViewType::Custom);
    custom.Id = 400;  // ignored by AddUserSettings
    custom.Current = true;  // no column
    // The returned id must differ from the 400 set on the input, which shows the table picks the
    // id.
    const int32_t customId = views.AddUserSettings(custom);
    EXPECT_NE(customId, 400);
    custom.Id = customId;
    // Current is not stored, so the expected value drops it before the comparison with what is
    // read back.
    custom.Current.Reset();
    EXPECT_EQ(views.GetUserSettingsById(customId), custom);

    UserSettingsInfo predefined = MakeSqlView(7, "Standard", UserViewType::Predefined);
    predefined.Id = 50;
    // InsertWithId keeps the given ids 50 and 60, unlike AddUserSettings.
    views.InsertWithId(predefined);
    // A predefined view with no owner, so both an absent UserId and a stored one round-trip.
    UserSettingsInfo shared = MakeSqlView(OptionalValue<int32_t>(), "Everyone", UserViewType::Predefined);
    shared.Id = 60;
    views.InsertWithId(shared);
    EXPECT_EQ(views.GetUserSettingsById(60), shared);
    // A view owned by user 8, which the listing for user 7 must leave out.
    views.AddUserSettings(MakeSqlView(8, "Other", UserViewType::Custom));

    // Only the custom view comes back for user 7, although predefined view 50 also has user 7 as
    // owner; the listing is by kind as well as owner.
    EXPECT_THAT(UserSettingsIds<UserSettingsInfo>(*views.EnumerateUserSettingsByUserId(7), ViewIdOf),
                ElementsAre(customId));
    // Both predefined views come back whether or not they have an owner. The total of 4 below is
    // customId, 50, 60 and user 8's view.
    EXPECT_THAT(UserSettingsIds<UserSettingsInfo>(*views.EnumeratePredefinedUserSettings(), ViewIdOf),
                ElementsAre(50, 60));
    EXPECT_EQ(UserSettingsIds<UserSettingsInfo>(*views.EnumerateAllUserSettings(), ViewIdOf).size(), 4U);
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { views.GetUserSettingsById(42); }),
              "User settings #42 not found in the database");
    // A second view named "Mine" for user 7 is refused by a unique key.
    EXPECT_THROW(views.AddUserSettings(MakeSqlView(7, "Mine", UserViewType::Custom)),
                 db::UniqueKeyConstraintException);

    // An empty settings object reads back as a set view with nothing in it.
    RunSqlText("UPDATE UserView SET Settings = '{}' WHERE Id = 60");
    // The raw update leaves Settings as an empty JSON object, bypassing the writer.
    const UserSettingsInfo empty = views.GetUserSettingsById(60);
    ASSERT_TRUE(empty.View.IsPresent());
    EXPECT_EQ(empty.View.Value(), UserSettingsView());
}

// Python's json module reads the stored settings text independently.
TEST_P(UserSettingsSqlTest, StoredSettingsAreJsonForOtherReaders) {
    UserSettingsPersistencySql views(*m_connection);
    // The view written by the writer, with record count 25 and two columns.
    const int32_t id = views.AddUserSettings(MakeSqlView(7, "Mine", UserViewType::Custom));
    UserSettingsInfo bare = MakeSqlView(8, "Bare", UserViewType::Custom);
    bare.View = UserSettingsView();
    // A default view, so the stored JSON carries neither RecordCount nor Columns.
    views.AddUserSettings(bare);
    // The stored text ends with a line feed; the peers print rows a line each.
    const std::string rows =
        PeerClientRows("SELECT Id, REPLACE(Settings, CHAR(10), '') FROM UserView ORDER BY Id");
    // The script splits each row at the tab into id and settings text, and prints the id with the
    // two members; json's get prints None for a missing key.
    const std::string printed = RunPythonOverRows(
        rows, "import json,sys\nfor line in open(sys.argv[1]):\n  k, t = line.rstrip('\\n').split('\\t')\n"
              "  v = json.loads(t)\n  print(k, v.get('RecordCount'), v.get('Columns'))\n");
    // The second view is expected to have the id right after the first, as both are added back to
    // back.
    EXPECT_EQ(printed, std::to_string(id) + " 25 ['AN', 'I78']\n" + std::to_string(id + 1) + " None None\n");
}

TEST_P(UserSettingsSqlTest, ModifyMergesOnlyTheSpecifiedMembers) {
    UserSettingsPersistencySql views(*m_connection);
    const UserSettingsInfo original = MakeSqlView(7, "Mine", UserViewType::Custom);
    const int32_t id = views.AddUserSettings(original);
    // Only Id and Name are set; absent members must leave the stored values alone.
    UserSettingsInfo rename;
    rename.Id = id;
    rename.Name = OptionalNonEmptyString("Renamed");
    views.ModifyUserSettings(rename);
    // The view holds only RecordCount, so the stored Columns and StatisticsFilter must survive the
    // merge.
    UserSettingsInfo count;
    count.Id = id;
    UserSettingsView onlyCount;
    onlyCount.RecordCount = 99;
    count.View = onlyCount;
    views.ModifyUserSettings(count);

    // The expected view is the original with the new name and a record count of 99 instead of 25.
    UserSettingsInfo expected = original;
    expected.Id = id;
    expected.Name = OptionalNonEmptyString("Renamed");
    expected.View.Value().RecordCount = 99;
    EXPECT_EQ(views.GetUserSettingsById(id), expected);
    // An id with no row makes ModifyUserSettings throw instead of doing nothing.
    rename.Id = 4242;
    EXPECT_EQ(testsupport::ErrorText<db::EntityNotFoundException>([&] { views.ModifyUserSettings(rename); }),
              "User settings #4242 not found in the database");
}

TEST_P(UserSettingsSqlTest, CurrentViewIsOneEntryPerUserAndGoesWithItsView) {
    UserSettingsPersistencySql views(*m_connection);
    const int32_t first = views.AddUserSettings(MakeSqlView(7, "First", UserViewType::Custom));
    const int32_t second = views.AddUserSettings(MakeSqlView(7, "Second", UserViewType::Custom));
    // Setting user 7 twice replaces the entry: first, then second, leaving a single row.
    views.SetCurrentUserSettings({7, first});
    views.SetCurrentUserSettings({7, second});
    views.SetCurrentUserSettings({8, second});
    views.SetCurrentUserSettings({9, first});
    EXPECT_EQ(views.GetCurrentUserSettings(7), (CurrentUserSettingsInfo{7, second}));
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM CurrentUserView WHERE UserId = 7"), 1);
    // User 5 has no entry, so the result is absent, yet Value() still yields {-1, -1}.
    const OptionalValue<CurrentUserSettingsInfo> none = views.GetCurrentUserSettings(5);
    EXPECT_FALSE(none.IsPresent());
    EXPECT_EQ(none.Value(), (CurrentUserSettingsInfo{-1, -1}));
    std::function<int32_t(const CurrentUserSettingsInfo&)> user = CurrentUserOf;
    // second is current for users 7 and 8, hence 2; all three users have an entry, hence 3.
    EXPECT_EQ(UserSettingsIds(*views.EnumerateCurrentUserSettingsBySetId(second), user).size(), 2U);
    EXPECT_EQ(UserSettingsIds(*views.EnumerateAllCurrentUserSettings(), user).size(), 3U);

    // Removing the view also removes the current entries that point at it.
    views.RemoveUserSettings(second);
    EXPECT_TRUE(UserSettingsIds(*views.EnumerateCurrentUserSettingsBySetId(second), user).empty());
    // A second removal of the same view throws, with the failing DELETE in the message.
    EXPECT_THAT(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { views.RemoveUserSettings(second); }),
        StartsWith("Entity to delete was not found. Query: DELETE FROM UserView"));
    // Current entries are removed by user id, and removing a missing entry throws in the same way.
    views.RemoveCurrentUserSettings(9);
    EXPECT_THAT(
        testsupport::ErrorText<db::EntityNotFoundException>([&] { views.RemoveCurrentUserSettings(9); }),
        StartsWith("Entity to delete was not found. Query: DELETE FROM CurrentUserView"));
}

// A failing view delete must not leave the view's current entries removed.
TEST_P(UserSettingsSqlTest, FailedViewRemovalKeepsTheCurrentEntries) {
    UserSettingsPersistencySql views(*m_connection);
    const int32_t id = views.AddUserSettings(MakeSqlView(7, "Mine", UserViewType::Custom));
    views.SetCurrentUserSettings({7, id});
    // The delivery row references the view, so deleting the view breaks a foreign key.
    RunSqlText("INSERT INTO ViewDelivery(UserId, ViewId, Active, Subject, Schedule, SendEmptyReport, "
               "IncludeDashboardSummary, CreationTime, SendingTimeShift) VALUES (7, " + std::to_string(id) +
               ", 1, 's', 'daily', 0, 0, 1, 0)");
    // The failed delete must not have removed user 7's current entry, which is checked next.
    EXPECT_THROW(views.RemoveUserSettings(id), db::ForeignKeyConstraintException);
    EXPECT_EQ(views.GetCurrentUserSettings(7), (CurrentUserSettingsInfo{7, id}));
    {
        // SQLite checks this reference when the caller commits, MySQL at once;
        // the caller's rollback undoes both deletes either way.
        db::Transaction caller(*m_connection, "caller");
        // The caller's transaction is left without a commit at the end of the block.
        try {
            views.RemoveUserSettings(id);
        } catch (const db::ForeignKeyConstraintException&) {
        }
    }
    EXPECT_EQ(views.GetCurrentUserSettings(7), (CurrentUserSettingsInfo{7, id}));
}

// Instantiates each test once per registered backend.
QUINDLE_SQL_BACKENDS(UserSettingsSqlTest);

}  // namespace
}  // namespace sqltest
