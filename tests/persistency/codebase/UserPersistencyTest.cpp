// Users over the table "user": operations, messages, and files of every
// older structure converted on Open.
#include <gtest/gtest.h>

#include "codebase/FieldInfo.h"
#include "core/logging/StoredSecrets.h"
#include "core/util/Hashers.h"
#include "persistency/codebase/UserPersistencyCodeBase.h"
#include "persistency/codebase/UserTable.h"
#include "persistency/schema/UserRecordMatcher.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Builds a user whose password is "pw-" plus the name, so tests can search failure texts for it.
// The e-mail address is set only when non-empty, so leaving it empty keeps the member absent.
UserInfo MakeUser(int32_t partnerId, const std::string& name, const std::string& email = "") {
    UserInfo user;
    user.PartnerId = partnerId;
    user.Name = NameText(OptionalNonEmptyString(name));
    user.Password = NameText(OptionalNonEmptyString("pw-" + name));
    user.RoleId = 3;
    if (!email.empty()) {
        user.EmailAddress = email;
    }
    return user;
}

// Collects user names in the order the enumerator yielded them, for order checks.
std::vector<std::string> Names(const std::vector<UserInfo>& users) {
    std::vector<std::string> names;
    for (const UserInfo& user : users) {
        names.push_back(GetText(user.Name));
    }
    return names;
}

// Fixture pairing a fresh folder with a user persistency over `m_factory`.
class UserPersistencyTest : public FolderFixture {
protected:
    UserPersistencyCodeBase m_users{m_factory};
};

// Ids start at 1 and ignore the 99 given. Reading by id leaves the password absent, and a
// never-set contact person absent too. The e-mail address keeps its case, and the first-login time
// and the raw flags round-trip.
TEST_F(UserPersistencyTest, NewTableGivesIdsFromOneAndReadsBackWithoutPassword) {
    UserInfo alice = MakeUser(7, "alice", "Alice@Example.COM");
    alice.Id = 99;  // ignored
    alice.FirstLoginTime = UnixTime::FromSeconds(1000);
    alice.Flags = UserFlagSet::FromRaw(0x80);
    alice.FullName = "Stone";
    EXPECT_EQ(m_users.AddUser(alice), 1);
    EXPECT_EQ(m_users.AddUser(MakeUser(7, "bob")), 2);

    const UserInfo read = m_users.GetUserInfoById(1);
    EXPECT_EQ(read.Id.Value(), 1);
    EXPECT_EQ(GetText(read.Name), "alice");
    EXPECT_FALSE(read.Password.IsPresent());
    EXPECT_FALSE(read.ContactPersonId.IsPresent());
    EXPECT_EQ(read.EmailAddress.Value(), "Alice@Example.COM");
    EXPECT_EQ(read.FirstLoginTime.Value().Seconds(), 1000);
    EXPECT_EQ(read.Flags.Value().ToRaw(), 0x80u);
    EXPECT_EQ(read.FullName.Value(), "Stone");
    // Texts never written read back empty, not as blanks.
    EXPECT_EQ(m_users.GetUserInfoById(2).DoubleCheckedUserGuid.Value(), "");
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "user"), "585D0A57BB997C1A4AF9");
}

// The expected hex for a mixed-case address is fixed. An empty address yields an empty string
// rather than a digest.
TEST(UserEmailHashTest, LowerCasesThenHashesWithHaval128) {
    EXPECT_EQ(HexEncode(ComputeEmailAddressHash("Alice@Example.COM")), "0313BE8B209C579BA292FA23EADCB78A");
    EXPECT_EQ(ComputeEmailAddressHash(""), "");
}

// The name lookup returns a digest in `Password`, not "secret". The expected value is compared
// only as a whole.
TEST_F(UserPersistencyTest, ThePasswordDigestIsTheSaltedHashOfTheStoredPassword) {
    UserInfo user = MakeUser(1, "sam");
    user.Password = NameText(OptionalNonEmptyString("secret"));
    m_users.AddUser(user);
    auto found = m_users.EnumerateUsersByNameOrEmail(OptionalIntMatch("sam"));
    EXPECT_EQ(GetText(Drain(*found).at(0).Password), "ZLKtGsz3e1xc5jEkyTN8DN0M8VIov/5bbgO98CYpEZN=");
}

// User 1 is added and then removed, so both ids 1 and 5 are missing. `ModifyUser` and `RemoveUser`
// messages end with a period, and the getters' messages do not. The two-argument forms of
// `EnumerateUsers` and `ModifyUser`, and two other operations, fail with 1200 and name the method.
// An empty name-or-address fails with 105.
TEST_F(UserPersistencyTest, MissingUsersAndOperationsNotOfferedFailWithTheirTexts) {
    m_users.AddUser(MakeUser(1, "alice"));
    m_users.RemoveUser(1);
    struct Case {
        std::function<void()> call;
        int32_t code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { m_users.GetUserInfoById(1); }, 1802, "User #1 not found in the database"},
        {[&] { m_users.GetUserById(5); }, 1802, "User #5 not found in the database"},
        {[&] {
             UserInfo u;
             u.Id = 5;
             m_users.ModifyUser(u);
         },
         1802, "User #5 not found in the database."},
        {[&] { m_users.RemoveUser(1); }, 1802, "User #1 not found in the database."},
        {[&] { m_users.EnumerateUsers(1, true); }, 1200, "UserPersistencyCodeBaseToBeInherited::EnumerateUsers"},
        {[&] { m_users.EnumerateUsersWithSecurityOfficerFlag(1); },
         1200,
         "UserPersistencyCodeBaseToBeInherited::EnumerateUsersWithSecurityOfficerFlag"},
        {[&] { m_users.ModifyUser(UserInfo(), true); }, 1200, "UserPersistencyCodeBaseToBeInherited::ModifyUser"},
        {[&] { m_users.RemoveUsersByPartnerId(1); },
         1200,
         "UserPersistencyCodeBaseToBeInherited::RemoveUsersByPartnerId"},
        {[&] { m_users.EnumerateUsersByNameOrEmail(OptionalIntMatch("")); }, 105,
         "User name or email is not specified."},
    };
    // Messages are matched by substring, so a failure may carry more text than the expected part.
    for (const Case& c : cases) {
        const Failure failure = CatchFailure(c.call);
        EXPECT_EQ(failure.code, c.code) << c.message;
        EXPECT_NE(failure.message.find(c.message), std::string::npos) << failure.message;
    }
}

// Four refused adds follow an existing "alice": a duplicate name in the same partner (1801), a
// 51-character name (-1, naming NAME), no password, and a last-login time of 2^31 seconds (1800,
// naming LSTLOGTIME). Only one record remains afterwards. A later add gets id 2, so refused adds
// use no id, and the same name under partner 2 is accepted.
TEST_F(UserPersistencyTest, RefusedAddsLeaveNoRecordBehind) {
    m_users.AddUser(MakeUser(1, "alice"));
    UserInfo noPassword = MakeUser(1, "carol");
    noPassword.Password = NameText();
    UserInfo lateLogin = MakeUser(1, "dave");
    lateLogin.LastLoginTime = UnixTime::FromSeconds(2147483648LL);
    struct Case {
        UserInfo user;
        int32_t code;
        std::string text;
    };
    const std::vector<Case> cases = {
        {MakeUser(1, "alice"), 1801, ""},
        {MakeUser(1, std::string(51, 'x')), -1, "Failed to update field NAME"},
        {noPassword, 0, ""},
        {lateLogin, 1800, "LSTLOGTIME"},
    };
    for (const Case& c : cases) {
        // The passwordless case expects code 0 and passes `true`. For it, an empty `text` matches
        // any message, since finding "" always succeeds.
        const Failure failure = CatchFailure([&] { m_users.AddUser(c.user); }, c.code == 0);
        EXPECT_EQ(failure.code, c.code) << failure.message;
        EXPECT_NE(failure.message.find(c.text), std::string::npos) << failure.message;
        // The password never shows in a failure.
        EXPECT_EQ(failure.message.find("pw-"), std::string::npos) << failure.message;
    }
    auto all = m_users.EnumerateAllRecords();
    EXPECT_EQ(DrainPairs(*all).size(), 1u);
    EXPECT_EQ(m_users.AddUser(MakeUser(2, "alice")), 2);
}

TEST_F(UserPersistencyTest, NameOrEmailLookupYieldsEmailMatchesFirstEachUserOnce) {
    m_users.AddUser(MakeUser(1, "zed", "shared@x.org"));      // 1: e-mail match
    m_users.AddUser(MakeUser(2, "shared@x.org", "other@x"));  // 2: name match
    m_users.AddUser(MakeUser(3, "shared@x.org", "SHARED@X.ORG"));  // 3: both
    m_users.AddUser(MakeUser(4, "nobody", "nobody@x"));

    auto found = m_users.EnumerateUsersByNameOrEmail(OptionalIntMatch("Shared@X.org"));
    std::vector<UserInfo> users = Drain(*found);
    ASSERT_EQ(users.size(), 2u);  // the name is case-sensitive, the address not
    EXPECT_EQ(users[0].Id.Value(), 1);
    EXPECT_EQ(users[1].Id.Value(), 3);
    // The password member holds the stored digest.
    EXPECT_EQ(GetText(users[0].Password), ComputeSaltedHash("pw-zed"));

    // The all-lowercase query matches addresses first (users 1 and 3) and then names (users 2 and
    // 3). User 3 is yielded once, giving 1, 3, 2.
    found = m_users.EnumerateUsersByNameOrEmail(OptionalIntMatch("shared@x.org"));
    users = Drain(*found);
    std::vector<int32_t> ids;
    for (const UserInfo& u : users) ids.push_back(u.Id.Value());
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 3, 2}));

    // With the second argument 2, only user 2 is yielded. User 2 is both partner 2 and id 2.
    found = m_users.EnumerateUsersByNameOrEmail(OptionalIntMatch("shared@x.org", 2));
    users = Drain(*found);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].Id.Value(), 2);

    // Longer than any key: nothing, no failure.
    found = m_users.EnumerateUsersByNameOrEmail(OptionalIntMatch(std::string(80, 'a')));
    EXPECT_TRUE(Drain(*found).empty());
}

// Partner 1 has "b", "a" and a removed "gone". `EnumerateUsers(1)` yields "a" then "b", sorted by
// name. The full enumeration yields "b", "c", "a" in id order without the removed user.
TEST_F(UserPersistencyTest, PartnerEnumerationsKeepOnlyThatPartnersLiveUsersByName) {
    m_users.AddUser(MakeUser(1, "b"));
    m_users.AddUser(MakeUser(2, "c"));
    m_users.AddUser(MakeUser(1, "a"));
    m_users.AddUser(MakeUser(1, "gone"));
    m_users.RemoveUser(4);
    auto users = m_users.EnumerateUsers(1);
    EXPECT_EQ(Names(Drain(*users)), (std::vector<std::string>{"a", "b"}));
    auto empty = m_users.EnumerateUsers(9);
    EXPECT_TRUE(Drain(*empty).empty());
    // This enumeration yields the stored plain password "pw-c", unlike the name-or-address lookup,
    // which yields a digest.
    auto withPassword = m_users.EnumerateUsersWithPassword(2);
    const auto c = Drain(*withPassword);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(GetText(c[0].Password), "pw-c");
    auto all = m_users.EnumerateAllUsers();
    EXPECT_EQ(Names(Drain(*all)), (std::vector<std::string>{"b", "c", "a"}));
}

// The change sets only the id and a new address. The title and name stay, and the address hash is
// updated: the old address is no longer found, and the new one is found by a lowercase query. The
// password digest is unchanged.
TEST_F(UserPersistencyTest, ModifyWritesOnlyPresentMembersAndFollowsTheEmailHash) {
    UserInfo alice = MakeUser(1, "alice", "old@x");
    alice.Title = "Dr";
    m_users.AddUser(alice);
    UserInfo change;
    change.Id = 1;
    change.EmailAddress = "New@X";
    m_users.ModifyUser(change);
    const UserInfo read = m_users.GetUserInfoById(1);
    EXPECT_EQ(read.EmailAddress.Value(), "New@X");
    EXPECT_EQ(read.Title.Value(), "Dr");
    EXPECT_EQ(GetText(read.Name), "alice");
    auto byOld = m_users.EnumerateUsersByNameOrEmail(OptionalIntMatch("old@x"));
    EXPECT_TRUE(Drain(*byOld).empty());
    auto byNew = m_users.EnumerateUsersByNameOrEmail(OptionalIntMatch("new@x"));
    EXPECT_EQ(Drain(*byNew).size(), 1u);
    // The password digest still belongs to the unchanged password.
    auto withHash = m_users.EnumerateUsersByNameOrEmail(OptionalIntMatch("alice"));
    EXPECT_EQ(GetText(Drain(*withHash).at(0).Password), ComputeSaltedHash("pw-alice"));
}

// `StoreWithId` keeps the given ids and deletion marks. `Flush` runs before the records are
// enumerated. Records come back in write order (40, 12, 13) as pairs of user and deleted flag. A
// deleted record keeps its plain password but cannot be read by id.
TEST_F(UserPersistencyTest, StoredRecordsKeepTheirIdsAndDeletionMarks) {
    UserInfo kept = MakeUser(1, "kept");
    kept.Id = 40;
    UserInfo removed = MakeUser(1, "removed");
    removed.Id = 12;
    m_users.StoreWithId(kept, false);
    m_users.StoreWithId(removed, true);
    // A removed user may share a live one's name: written deleted at once,
    // the unique name tag never holds it.
    UserInfo namesake = MakeUser(1, "kept");
    namesake.Id = 13;
    m_users.StoreWithId(namesake, true);
    m_users.Flush();
    auto records = m_users.EnumerateAllRecords();
    const auto all = DrainPairs(*records);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].first.Id.Value(), 13);
    EXPECT_TRUE(all[2].second);
    EXPECT_EQ(all[0].first.Id.Value(), 40);
    EXPECT_FALSE(all[0].second);
    EXPECT_EQ(all[1].first.Id.Value(), 12);
    EXPECT_TRUE(all[1].second);
    EXPECT_EQ(GetText(all[1].first.Password), "pw-removed");
    EXPECT_EQ(CatchFailure([&] { m_users.GetUserInfoById(12); }).code, 1802);
    // New ids continue after the largest one, the deleted record's included.
    EXPECT_EQ(m_users.AddUser(MakeUser(2, "next")), 41);
}

// The enumerator outlives the persistency that produced it. Once that object is destroyed, `Next`
// fails with 102.
TEST_F(UserPersistencyTest, EnumeratorOfADestroyedObjectReportsTheTableGone) {
    auto users = std::make_unique<UserPersistencyCodeBase>(m_factory);
    users->AddUser(MakeUser(1, "a"));
    auto all = users->EnumerateAllUsers();
    users.reset();
    EXPECT_EQ(CatchFailure([&] {
                  UserInfo u;
                  all->Next(u);
              }).code,
              102);
}

// --- Older structures -----------------------------------------------------

FieldInfo UI(const char* name) { return FieldInfo(name, FieldInfo::Int32); }
// Builds a character field of the given width.
FieldInfo UC(const char* name, int32_t width) { return FieldInfo(name, FieldInfo::Character, width); }
// Builds a numeric field of width 1.
FieldInfo UN(const char* name) { return FieldInfo(name, FieldInfo::Numeric, 1); }
FieldInfo UM(const char* name) { return FieldInfo(name, FieldInfo::Memo); }

// One older user-table layout: its step number, its fields in order, and the fingerprint that
// layout must have.
struct UserVersion {
    int number;
    std::vector<FieldInfo> fields;
    std::string fingerprint;
};

// Versions 0 to 3 each extend the one before. Version 4 is listed in full: it drops DuoAuth and
// AuthName and adds DcaStatus, DcaGuid and DcaInfo. Version 5 adds PwdHash.
std::vector<UserVersion> UserVersions() {
    std::vector<FieldInfo> v0 = {UI("Id"), UI("PartnerId"), UC("Name", 52), UC("Password", 52), UI("RoleId"),
                                 UI("ContPersId")};
    std::vector<FieldInfo> v1 = v0;
    v1.insert(v1.end(), {UN("DuoAuth"), UC("AuthName", 52), UM("EmAddr")});
    std::vector<FieldInfo> v2 = v1;
    v2.insert(v2.end(), {UC("EmAddrHash", 16), UC("FullName", 52)});
    std::vector<FieldInfo> v3 = v2;
    v3.insert(v3.end(), {UI("FstLogTime"), UI("LstLogTime")});
    std::vector<FieldInfo> v4 = {UI("Id"),         UI("PartnerId"),  UC("Name", 52),    UC("Password", 52),
                                 UI("RoleId"),     UI("ContPersId"), UM("EmAddr"),      UC("EmAddrHash", 16),
                                 UC("FullName", 52), UI("FstLogTime"), UI("LstLogTime"), UN("DcaStatus"),
                                 UC("DcaGuid", 52), UC("DcaInfo", 52)};
    std::vector<FieldInfo> v5 = v4;
    v5.push_back(UC("PwdHash", 52));
    return {{0, v0, "E418F49324755D0329F7"}, {1, v1, "A44A4B1C254DBD6E9B0D"}, {2, v2, "F5C071F7A9D495894FB2"},
            {3, v3, "0A783708EA43B1007616"}, {4, v4, "D73DE583E006EB7680B7"}, {5, v5, "42F2407B8D5AC803C665"}};
}

// Reads the file's own structure, so only fields the layout has are written. The password is
// stored plain, and the e-mail hash and password digest are written only where the layout has
// those fields.
void FillOldUser(CodeBaseTable& table, int32_t id, const std::string& name, bool deleted) {
    const std::unique_ptr<TableStructure> structure = table.ReadStructure();
    auto has = [&](const char* field) { return structure->FindField(field) != nullptr; };
    auto append = table.Append(TableEditOptions{});
    // Every character field is first set to "", so fields the helper never fills read back empty.
    for (const FieldInfo& field : structure->GetFields()) {
        if (field.Type == FieldInfo::Character) table.SetString(field.Position, "");
    }
    table.SetInt32("Id", id);
    table.SetInt32("PartnerId", 5);
    table.SetString("Name", name);
    table.SetString("Password", "secret-" + name);
    table.SetInt32("RoleId", 2);
    table.SetInt32("ContPersId", 77);
    if (has("EmAddr")) table.SetMemoValue("EmAddr", name + "@Example.com");
    if (has("EmAddrHash")) {
        const std::string hash = ComputeEmailAddressHash(name + "@Example.com");
        // The hash is written as raw bytes with its length taken from the string, so the bytes are
        // not treated as text.
        table.SetBytes("EmAddrHash", hash.data(), hash.size());
    }
    if (has("FullName")) table.SetString("FullName", "Full " + name);
    if (has("PwdHash")) table.SetString("PwdHash", ComputeSaltedHash("secret-" + name));
    append->Commit();
    // Deletion comes after the commit, so the record exists in the file and carries the deleted
    // mark.
    if (deleted) table.DeleteRecord();
}

class UserConversionTest : public FolderFixture, public ::testing::WithParamInterface<UserVersion> {};

// Each older layout gets "ann" (live, id 1) and "ben" (deleted, id 2). After `Open` the file
// fingerprint equals the one from the first test, so every step converts to the same current
// layout. Both records remain, ann's plain password reads back, and her address and full name
// appear only from the versions that had them.
TEST_P(UserConversionTest, OpenConvertsEveryOlderStructureKeepingDeletedRecords) {
    const UserVersion& version = GetParam();
    const std::string folder = m_folder.Path().string();
    const auto structure = MakeStructure(version.fields);
    ASSERT_EQ(ComputeTableFingerprint(*structure), version.fingerprint);
    WithTable(folder, "user", structure.get(), [](CodeBaseTable& table) {
        FillOldUser(table, 1, "ann", false);
        FillOldUser(table, 2, "ben", true);
    });

    UserPersistencyCodeBase users(m_factory);
    users.Open(nullptr);
    EXPECT_EQ(FileFingerprint(folder, "user"), "585D0A57BB997C1A4AF9");

    auto records = users.EnumerateAllRecords();
    const auto all = DrainPairs(*records);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_FALSE(all[0].second);
    EXPECT_TRUE(all[1].second);
    const UserInfo& ann = all[0].first;
    EXPECT_EQ(GetText(ann.Password), "secret-ann");
    EXPECT_EQ(ann.PartnerId.Value(), 5);
    EXPECT_EQ(ann.EmailAddress.Value(), version.number >= 1 ? "ann@Example.com" : "");
    EXPECT_EQ(ann.FullName.Value(), version.number >= 2 ? "Full ann" : "");
    EXPECT_EQ(ann.FirstName.Value(), "");

    // The digest and the e-mail hash serve the lookups after the conversion.
    auto found = users.EnumerateUsersByNameOrEmail(OptionalIntMatch(version.number >= 1 ? "ANN@example.COM" : "ann"));
    const auto byLookup = Drain(*found);
    ASSERT_EQ(byLookup.size(), 1u);
    EXPECT_EQ(GetText(byLookup[0].Password), ComputeSaltedHash("secret-ann"));
    EXPECT_EQ(CatchFailure([&] { users.GetUserInfoById(2); }).code, 1802);
}

// Each instance is named after its step, Version0 to Version5.
INSTANTIATE_TEST_SUITE_P(EveryStep, UserConversionTest, ::testing::ValuesIn(UserVersions()),
                         [](const auto& info) { return "Version" + std::to_string(info.param.number); });

// A layout with only Id and a 30-character Name matches no known step. `Open` fails with 502 and
// the recognition message. The file's bytes are identical before and after.
TEST_F(UserPersistencyTest, UnknownStructureFailsWith502AndLeavesTheFileAlone) {
    TempFolder other;
    const auto structure = MakeStructure({UI("Id"), UC("Name", 30)});
    WithTable(other.Path().string(), "user", structure.get(), [](CodeBaseTable& table) {
        auto append = table.Append(TableEditOptions{});
        table.SetInt32("Id", 1);
        table.SetString("Name", "x");
        append->Commit();
    });
    const auto before = FileBytes(other.File("user.d"));
    CodeBaseTableFactory factory(other.Path().string());
    UserPersistencyCodeBase users(factory);
    const Failure failure = CatchFailure([&] { users.Open(nullptr); });
    EXPECT_EQ(failure.code, 502);
    EXPECT_NE(failure.message.find("\"user\" table structure cannot be recognized."), std::string::npos);
    EXPECT_EQ(FileBytes(other.File("user.d")), before);
}

}  // namespace
