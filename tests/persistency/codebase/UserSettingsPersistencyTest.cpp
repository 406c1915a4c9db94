// Saved views and current views of users.
#include <gtest/gtest.h>

#include <typeinfo>

#include "persistency/codebase/UserSettingsPersistencyCodeBase.h"
#include "persistency/schema/PersistencyExceptions.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

UserSettingsInfo MakeView(int32_t userId, const std::string& name, UserViewType::Enum type) {
    UserSettingsInfo settings;
    settings.UserId = userId;
    settings.Name = NameText(OptionalNonEmptyString(name));
    settings.Type = type;
    UserSettingsView view;
    view.RecordCount = 25;
    settings.View = view;
    return settings;
}

class UserSettingsPersistencyTest : public FolderFixture {
protected:
    CustomUserSettingsPersistencyCodeBase m_views{m_factory};
    CurrentUserSettingsPersistencyCodeBase m_current{m_factory};
};

TEST_F(UserSettingsPersistencyTest, ViewsAreAddedReadModifiedAndListed) {
    // Each add returns the next free id, 1, 2 and 3 here, whatever the user or the type, because
    // MakeView leaves Id unset.
    EXPECT_EQ(m_views.AddUserSettings(MakeView(4, "mine", UserViewType::Custom)), 1);
    EXPECT_EQ(m_views.AddUserSettings(MakeView(0, "shipped", UserViewType::Predefined)), 2);
    EXPECT_EQ(m_views.AddUserSettings(MakeView(4, "second", UserViewType::Custom)), 3);
    // This fingerprint pins the structure a fresh add creates; the oldest-files conversion test
    // expects the same value after Open, so both paths must give one structure.
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "user_settings"), "68A7025CEACE87707963");
    // m_current has not been used before this line; its table is fingerprinted only after
    // Open(nullptr) has run on it.
    m_current.Open(nullptr);
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "current_user_settings"), "57D0C6E5E056CD8D8FE3");

    UserSettingsInfo read = m_views.GetUserSettingsById(1);
    EXPECT_EQ(GetText(read.Name), "mine");
    EXPECT_EQ(read.View.Value().RecordCount.Value(), 25);

    // Only Id is set, so name, user, type and view are all absent in the change.
    UserSettingsInfo change;
    change.Id = 1;
    m_views.ModifyUserSettings(change);  // no view: stored as JSON null
    read = m_views.GetUserSettingsById(1);
    // A view stored as null reads back as a present default UserSettingsView, not as an absent
    // one.
    EXPECT_TRUE(read.View.IsPresent());
    EXPECT_EQ(read.View.Value(), UserSettingsView());
    // The name, absent from the change like the view, keeps its stored text, while the view was
    // overwritten.
    EXPECT_EQ(GetText(read.Name), "mine");

    // User 4 owns ids 1 and 3; a user with no views gives an empty enumeration rather than a
    // failure.
    auto byUser = m_views.EnumerateUserSettingsByUserId(4);
    EXPECT_EQ(Drain(*byUser).size(), 2u);
    auto none = m_views.EnumerateUserSettingsByUserId(9);
    EXPECT_TRUE(Drain(*none).empty());
    // Only id 2 has type Predefined, so one record comes back whatever its user id.
    auto predefined = m_views.EnumeratePredefinedUserSettings();
    const auto shipped = Drain(*predefined);
    ASSERT_EQ(shipped.size(), 1u);
    EXPECT_EQ(shipped[0].Id.Value(), 2);
    m_views.RemoveUserSettings(2);
    // After removing id 2, ids 1 and 3 remain.
    auto all = m_views.EnumerateAllUserSettings();
    EXPECT_EQ(Drain(*all).size(), 2u);
}

// Every lookup, change or removal of a missing id fails with code 1802 and a text naming the id,
// for both code bases.
TEST_F(UserSettingsPersistencyTest, MissingRecordsFailWithTheirTexts) {
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    UserSettingsInfo absent;
    absent.Id = 8;
    const std::vector<Case> cases = {
        {[&] { m_views.GetUserSettingsById(8); }, "User settings #8 is not found in the database."},
        {[&] { m_views.ModifyUserSettings(absent); }, "User settings #8 is not found in the database."},
        {[&] { m_views.RemoveUserSettings(8); }, "User settings #8 is not found in the database."},
        {[&] { m_current.RemoveCurrentUserSettings(8); }, "Current settings for user #8 is not found in the database."},
    };
    for (const Case& c : cases) {
        // CatchFailure returns the code and text of what the call threw.
        const Failure failure = CatchFailure(c.call);
        EXPECT_EQ(failure.code, 1802);
        EXPECT_EQ(failure.message, c.message);
    }
    // A 51-character name is rejected on add with code -1, not with the missing-record code.
    EXPECT_EQ(CatchFailure([&] { m_views.AddUserSettings(MakeView(1, std::string(51, 'n'), UserViewType::Custom)); })
                  .code,
              -1);
}

TEST_F(UserSettingsPersistencyTest, CurrentViewIsOneRecordPerUser) {
    // A user with no current view gives an absent value instead of throwing, unlike
    // RemoveCurrentUserSettings.
    EXPECT_FALSE(m_current.GetCurrentUserSettings(5).IsPresent());
    m_current.SetCurrentUserSettings({5, 1});
    // Setting again for user 5 replaces the first record, so user 5 now points to view 2 and no
    // second record appears.
    m_current.SetCurrentUserSettings({5, 2});
    m_current.SetCurrentUserSettings({3, 2});
    m_current.SetCurrentUserSettings({4, 7});
    const auto current = m_current.GetCurrentUserSettings(5);
    ASSERT_TRUE(current.IsPresent());
    EXPECT_EQ(current.Value().UserSettingsId, 2);
    auto all = m_current.EnumerateAllCurrentUserSettings();
    const auto records = Drain(*all);
    // Users 5, 3 and 4 each have one record; user 3 comes first although it was set after user 5,
    // so the order is not insertion order.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].UserId, 3);
    auto bySet = m_current.EnumerateCurrentUserSettingsBySetId(2);
    // View 2 is current for users 5 and 3.
    EXPECT_EQ(Drain(*bySet).size(), 2u);
    auto noSet = m_current.EnumerateCurrentUserSettingsBySetId(99);
    EXPECT_TRUE(Drain(*noSet).empty());
    m_current.RemoveCurrentUserSettings(5);
    EXPECT_FALSE(m_current.GetCurrentUserSettings(5).IsPresent());
}

// Shorthand for an Int32 field, used to rebuild older table structures by hand.
FieldInfo SI(const char* name) { return FieldInfo(name, FieldInfo::Int32); }

TEST(UserSettingsConversionTest, OldestFilesConvertAndTheirUnnamedViewsStayReadable) {
    TempFolder folder;
    // v0 has neither name nor default; v1 is built only to pin its fingerprint.
    const auto v0 = MakeStructure({SI("id"), SI("user_id"), FieldInfo("user_set", FieldInfo::Memo)});
    ASSERT_EQ(ComputeTableFingerprint(*v0), "C1D77736E5C509CB88F0");
    const auto v1 = MakeStructure({SI("id"), SI("user_id"), FieldInfo("name", FieldInfo::Character, 52),
                                   SI("default"), FieldInfo("user_set", FieldInfo::Memo)});
    ASSERT_EQ(ComputeTableFingerprint(*v1), "A27FFE072E7F85CA34D9");
    // The table is created with the v0 structure, holding two records with ids 1 and 2.
    WithTable(folder.Path().string(), "user_settings", v0.get(), [](CodeBaseTable& table) {
        for (int32_t id : {1, 2}) {
            auto append = table.Append(TableEditOptions{});
            table.SetInt32("id", id);
            table.SetInt32("user_id", id == 1 ? 6 : -4);
            table.SetMemoValue("user_set", "{\"RecordCount\":10}\n");
            append->Commit();
        }
        // Deletes the current record, the last one appended (id 2), which stays in the file as a
        // deleted record.
        table.DeleteRecord();
    });
    CodeBaseTableFactory factory(folder.Path().string());
    {
        CustomUserSettingsPersistencyCodeBase views(factory);
        // Open converts the v0 table to the present structure.
        views.Open(nullptr);
        const UserSettingsInfo first = views.GetUserSettingsById(1);
        // Rows from v0 have no name and read as Custom views, keeping their user id and view memo.
        EXPECT_FALSE(first.Name.IsPresent());
        EXPECT_EQ(first.Type.Value(), UserViewType::Custom);
        EXPECT_EQ(first.UserId.Value(), 6);
        EXPECT_EQ(first.View.Value().RecordCount.Value(), 10);
        // The deleted record stays unreadable after conversion.
        EXPECT_EQ(CatchFailure([&] { views.GetUserSettingsById(2); }).code, 1802);
    }
    EXPECT_EQ(FileFingerprint(folder.Path().string(), "user_settings"), "68A7025CEACE87707963");
    // A null structure opens the table as it is; the count of 2 shows that conversion keeps the
    // deleted record in the file.
    WithTable(folder.Path().string(), "user_settings", nullptr,
              [](CodeBaseTable& table) { EXPECT_EQ(table.GetRecordCount(), 2u); });
}

// Stored settings that cannot be read fail with the class and leading text
// of what failed, then the record, table and field that hold them.
TEST(UserSettingsConversionTest, UnreadableSettingsFailWithTheirOwnTextThenTheRecord) {
    struct Case {
        const char* name;
        const char* stored;
        // Checks the dynamic class of the caught exception, since Code() alone would not tell the
        // classes apart.
        bool (*isExpectedClass)(const std::exception&);
        int32_t code;
        const char* leading;
        const char* place;
    };
    // Broken JSON fails as a logical fault of the database without a field name, while a member of
    // the wrong kind fails with code 105 and names the field.
    const Case cases[] = {
        {"no JSON", "{",
         [](const std::exception& e) { return dynamic_cast<const DatabaseLogicalException*>(&e) != nullptr; }, 1800,
         "[CustomUserSettingsPersistencyCodeBase] Cannot parse user settings value.", "Record #1 in table user_settings"},
        {"a member of the wrong kind", "{\"RecordCount\":\"many\"}",
         [](const std::exception& e) { return dynamic_cast<const SpecificException<105>*>(&e) != nullptr; }, 105,
         "JsonRpc: Key \"RecordCount\" was not parsed: ", "Record #1 in table user_settings (field USER_SET)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case gives the added view id 1 each time.
        TempFolder folder;
        CodeBaseTableFactory factory(folder.Path().string());
        {
            // The block ends this code base before the table is opened directly.
            CustomUserSettingsPersistencyCodeBase views(factory);
            views.AddUserSettings(MakeView(1, "v", UserViewType::Custom));
        }
        // Break the stored text behind the persistency's back, then read.
        WithTable(folder.Path().string(), "user_settings", nullptr, [&](CodeBaseTable& table) {
            // Go positions the table on record 1 before Modify edits it.
            table.Go(1);
            auto modify = table.Modify(TableEditOptions{});
            table.SetMemoValue("user_set", c.stored);
            modify->Commit();
        });
        // A new code base reads the altered file.
        CustomUserSettingsPersistencyCodeBase views(factory);
        try {
            views.GetUserSettingsById(1);
            ADD_FAILURE() << "nothing was thrown";
        } catch (const Exception& failure) {
            const std::string message = failure.what();
            EXPECT_TRUE(c.isExpectedClass(failure)) << typeid(failure).name();
            EXPECT_EQ(failure.Code(), c.code);
            // rfind from position 0 returning 0 checks that the message starts with the leading
            // text.
            EXPECT_EQ(message.rfind(c.leading, 0), 0u) << message;
            // The record, table and field may appear anywhere after the leading text.
            EXPECT_NE(message.find(c.place), std::string::npos) << message;
        }
    }
}

}  // namespace
