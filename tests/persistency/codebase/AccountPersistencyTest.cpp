// Accounts over the table "account": lookups, removal and restore, the
// walks in record order that see removed accounts, and the rollback store.
#include <gtest/gtest.h>

#include "persistency/codebase/AccountPersistencyCodeBase.h"
#include "persistency/codebase/AccountTable.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Tests AccountPersistencyCodeBase on the "account" table: adding and reading every member,
// lookups by name, password, token and id with their failure codes and texts, removal stamped by
// the clock, restore, keyed walks, placement updates, the record-order walk with StoreWithId, and
// refusing a file of another structure. AccountTestClock reads the time through a pointer to the
// fixture's m_now, so a test sets m_now before RemoveAccount to choose the removal time.
// MakeAccount builds an account with name, password and token, creation time 1000 and partner 5 by
// default. AccountIds reduces enumerator output to ids for comparison.
class AccountTestClock : public persistency::IClock {
public:
    explicit AccountTestClock(int64_t* seconds) : m_seconds(seconds) {}
    // Reads m_now on each call, so a change made after construction is seen by the next removal.
    UnixTime GetCurrentTime() const override { return UnixTime::FromSeconds(*m_seconds); }

private:
    int64_t* m_seconds;
};

// Name, password and token are the members AddAccount requires (see the nameless case); every
// other member is left absent.
AccountInfo MakeAccount(const std::string& name, const std::string& password, const std::string& token,
                        int32_t partnerId = 5) {
    AccountInfo account;
    account.Name = NameText(OptionalNonEmptyString(name));
    account.Password = NameText(OptionalNonEmptyString(password));
    account.Token = NameText(OptionalNonEmptyString(token));
    account.PartnerId = partnerId;
    account.CreationTime = UnixTime::FromSeconds(1000);
    return account;
}

std::vector<int32_t> AccountIds(const std::vector<AccountInfo>& accounts) {
    std::vector<int32_t> ids;
    for (const AccountInfo& account : accounts) {
        // Value() is taken without a presence check, so every enumerated account is expected to
        // carry an Id.
        ids.push_back(account.Id.Value());
    }
    return ids;
}

class AccountPersistencyTest : public FolderFixture {
protected:
    // Declared before m_accounts, so m_now is initialized before the clock takes its address and
    // is destroyed after the persistency that owns the clock.
    int64_t m_now = 5000;
    AccountPersistencyCodeBase m_accounts{m_factory, std::make_unique<AccountTestClock>(&m_now)};
};

TEST_F(AccountPersistencyTest, AddReadsBackEveryMemberAndIdsContinueAfterRemoval) {
    AccountInfo account = MakeAccount("alice", "secret", "tok-a");
    account.Id = 77;  // ignored
    account.ExpirationTime = UnixTime::FromSeconds(2000);
    account.ProductId = 3;
    account.LocationId = 4;
    account.ExpectedBackupSize = int64_t{1} << 40;
    account.Flags = AccountFlagSet::FromRaw(5);
    account.Features = "f1;f2";
    account.StorageLocationId = 6;
    account.AccountGroupId = 7;
    account.OwnUserId = 8;
    account.StorageId = 9;
    account.NameAlias = NameText(OptionalNonEmptyString("al"));
    account.ProfileId = 10;
    // The first id in an empty table is 1, whatever Id the caller set.
    EXPECT_EQ(m_accounts.AddAccount(account), 1);

    AccountPlacement placement;
    const AccountInfo read = m_accounts.GetAccountInfoById(1, &placement);
    AccountInfo expected = account;
    expected.Id = 1;
    // A live account reads back with RemovalTime present as the default UnixTime, not absent.
    expected.RemovalTime = UnixTime();
    EXPECT_EQ(read, expected);
    // Without any node update, the placement ids read as 0.
    EXPECT_EQ(placement.CabinetAccountNodeId.Value(), 0);
    EXPECT_EQ(placement.HomeStorageNodeId.Value(), 0);
    // The fingerprint pins the file that this add produces.
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "account"), "CAA4CB1E554085FE1242");

    // Empty alias and profile 0 read back absent.
    EXPECT_EQ(m_accounts.AddAccount(MakeAccount("bob", "pw", "tok-b")), 2);
    // A null placement pointer means the placement is not wanted.
    const AccountInfo bob = m_accounts.GetAccountInfoById(2, nullptr);
    EXPECT_FALSE(bob.NameAlias.IsPresent());
    EXPECT_FALSE(bob.ProfileId.IsPresent());

    m_accounts.RemoveAccount(2);
    // The removed record still holds id 2, so the next add gets 3 rather than reusing 2.
    EXPECT_EQ(m_accounts.AddAccount(MakeAccount("carol", "pw", "tok-c")), 3);
}

TEST_F(AccountPersistencyTest, LookupByNameAloneIsNotACredentialCheckAndRefusesSeveralMatches) {
    m_accounts.AddAccount(MakeAccount("alice", "one", "t1"));
    // With one alice, an empty password still finds her: a name-only lookup succeeds without
    // checking the password.
    EXPECT_EQ(m_accounts.GetAccountInfo("alice", "", nullptr).Id.Value(), 1);
    m_accounts.AddAccount(MakeAccount("alice", "two", "t2"));
    // alicex shares password "one" with account 1, yet the lookup below returns 1 rather than
    // failing with several matches, so names match whole, not by prefix.
    m_accounts.AddAccount(MakeAccount("alicex", "one", "t3"));
    EXPECT_EQ(m_accounts.GetAccountInfo("alice", "two", nullptr).Id.Value(), 2);
    EXPECT_EQ(m_accounts.GetAccountInfo("alice", "one", nullptr).Id.Value(), 1);

    const Failure several = CatchFailure([&] { m_accounts.GetAccountInfo("alice", "", nullptr); });
    // Code 1804 when two live accounts share the name and no password chooses between them.
    EXPECT_EQ(several.code, 1804);
    EXPECT_EQ(several.message, "More than one account named 'alice' found in the database");
    // The failures never carry the password or the token.
    const Failure wrong = CatchFailure([&] { m_accounts.GetAccountInfo("alice", "three", nullptr); });
    // Code 1802 when no account of that name has the password; the text names only the account.
    EXPECT_EQ(wrong.code, 1802);
    EXPECT_EQ(wrong.message, "Account 'alice' with specified password not found in the database");
}

TEST_F(AccountPersistencyTest, DuplicatesAndMissingAccountsFailWithTheirTexts) {
    m_accounts.AddAccount(MakeAccount("alice", "one", "t1"));
    struct Case {
        std::function<void()> call;
        int32_t code;
        std::string message;
    };
    // A 51-character token still reports not-found, with the whole text in the message.
    const std::string longText(51, 'x');
    // 1801 comes from a repeated name-and-password pair and from a repeated token; an empty
    // message skips the text check. The 1200 cases are the removed-account operations and the
    // at-time walk, whose text is the qualified operation name.
    const std::vector<Case> cases = {
        {[&] { m_accounts.AddAccount(MakeAccount("alice", "one", "t9")); }, 1801, ""},
        {[&] { m_accounts.AddAccount(MakeAccount("bob", "one", "t1")); }, 1801, ""},
        {[&] { m_accounts.GetAccountInfoById(9, nullptr); }, 1802, "Account #9 not found in the database."},
        {[&] { m_accounts.RemoveAccount(9); }, 1802, "Account #9 not found in the database."},
        {[&] { m_accounts.UpdateHomeNode(9, 1, 1); }, 1802, "Account #9 not found in the database."},
        {[&] { m_accounts.GetAccountInfoByToken("t2", nullptr); }, 1802, "Account 't2' not found in the database."},
        {[&] { m_accounts.GetAccountInfoByToken(longText, nullptr); }, 1802,
         "Account '" + longText + "' not found in the database."},
        {[&] { m_accounts.GetRemovedAccountInfoById(1, nullptr); }, 1200,
         "AccountPersistencyCodeBaseToBeInherited::GetRemovedAccountInfoById"},
        {[&] { m_accounts.GetRemovedAccountInfoByToken("t1", nullptr); }, 1200,
         "AccountPersistencyCodeBaseToBeInherited::GetRemovedAccountInfoByToken"},
        {[&] { m_accounts.EnumerateRemovedAccounts(5); }, 1200,
         "AccountPersistencyCodeBaseToBeInherited::EnumerateRemovedAccounts"},
        {[&] { m_accounts.UpdateCabinetNodeForRemovedAccount(1, 1, 1); }, 1200,
         "AccountPersistencyCodeBaseToBeInherited::UpdateCabinetNodeForRemovedAccount"},
        {[&] { m_accounts.UpdateHomeNodeForRemovedAccount(1, 1, 1); }, 1200,
         "AccountPersistencyCodeBaseToBeInherited::UpdateHomeNodeForRemovedAccount"},
        {[&] { m_accounts.ModifyRemovedAccount(AccountInfo()); }, 1200,
         "AccountPersistencyCodeBaseToBeInherited::ModifyRemovedAccount"},
        {[&] { m_accounts.EnumerateAllAccountsAtTime(UnixTime()); }, 1200,
         "AccountPersistencyCodeBaseToBeInherited::EnumerateAllAccountsAtTime"},
    };
    for (const Case& c : cases) {
        const Failure failure = CatchFailure(c.call);
        EXPECT_EQ(failure.code, c.code) << c.message;
        if (!c.message.empty()) {
            EXPECT_EQ(failure.message, c.message);
        }
    }
    // A new account must carry name, password and token; nothing is appended.
    AccountInfo nameless = MakeAccount("x", "y", "z");
    nameless.Name = NameText();
    // Any non-empty failure text is accepted.
    EXPECT_NE(CatchFailure([&] { m_accounts.AddAccount(nameless); }, true).message, "");
    // Only alice from the start remains, so the refused add left no record.
    EXPECT_EQ(Drain(*m_accounts.EnumerateAllAccounts()).size(), 1u);
}

TEST_F(AccountPersistencyTest, TimesBeyondTheInt32FieldAreRefusedNotWrapped) {
    AccountInfo account = MakeAccount("alice", "one", "t1");
    // 2^31 is 2147483648, one past the largest int32, so the add fails with 1800 naming the
    // EXPIRTM field instead of storing a wrapped time.
    account.ExpirationTime = UnixTime::FromSeconds(int64_t{1} << 31);
    const Failure failure = CatchFailure([&] { m_accounts.AddAccount(account); });
    EXPECT_EQ(failure.code, 1800);
    EXPECT_NE(failure.message.find("EXPIRTM"), std::string::npos) << failure.message;
    // The refused add appends nothing.
    EXPECT_EQ(Drain(*m_accounts.EnumerateAllAccounts()).size(), 0u);
}

TEST_F(AccountPersistencyTest, ModifyWritesOnlyPresentMembersAndKeepsThePlacement) {
    m_accounts.AddAccount(MakeAccount("alice", "one", "t1"));
    // The placement below is {11, 12, 21, 22}, and the storage walks find 21 as the cabinet and 22
    // as the home storage node.
    m_accounts.UpdateCabinetNode(1, 11, 21);
    m_accounts.UpdateHomeNode(1, 12, 22);
    // changes carries only Id and Flags; the test expects name, creation time and placement to
    // stay as stored.
    AccountInfo changes;
    changes.Id = 1;
    changes.Flags = AccountFlagSet::FromRaw(2);
    m_accounts.ModifyAccount(changes);
    AccountPlacement placement;
    const AccountInfo read = m_accounts.GetAccountInfoById(1, &placement);
    EXPECT_EQ(read.Flags.Value().ToRaw(), 2u);
    EXPECT_EQ(GetText(read.Name), "alice");
    EXPECT_EQ(read.CreationTime.Value().Seconds(), 1000);
    EXPECT_EQ(placement, (AccountPlacement{11, 12, 21, 22}));
    EXPECT_EQ(Drain(*m_accounts.EnumerateAccountIdsByCabinetStorageNode(21)), std::vector<int32_t>{1});
    EXPECT_EQ(Drain(*m_accounts.EnumerateAccountIdsByHomeStorageNode(22)), std::vector<int32_t>{1});
    // 21 is the cabinet storage node, so the home walk for it is empty.
    EXPECT_TRUE(Drain(*m_accounts.EnumerateAccountIdsByHomeStorageNode(21)).empty());
}

TEST_F(AccountPersistencyTest, KeyedEnumerationsStopAtTheirKeyAndSkipRemovedAccounts) {
    m_accounts.AddAccount(MakeAccount("bob", "1", "t1", 5));
    m_accounts.AddAccount(MakeAccount("alice", "2", "t2", 6));
    m_accounts.AddAccount(MakeAccount("bob", "3", "t3", 6));
    m_accounts.AddAccount(MakeAccount("bob", "4", "t4", 5));
    m_accounts.AddAccount(MakeAccount("carl", "5", "t0", 5));
    // Account 4 (bob, partner 5) is removed and must drop out of every walk below.
    m_accounts.RemoveAccount(4);
    AccountInfo profiled;
    profiled.Id = 2;
    profiled.ProfileId = 9;
    m_accounts.ModifyAccount(profiled);

    // Partner 5 holds 1, 4 and 5; 4 is removed.
    EXPECT_EQ(AccountIds(Drain(*m_accounts.EnumerateAccounts(5))), (std::vector<int32_t>{1, 5}));
    // Partner 6 holds 2 and 3, and only 3 is named bob.
    EXPECT_EQ(AccountIds(Drain(*m_accounts.EnumerateAccountsByName(6, "bob"))), std::vector<int32_t>{3});
    EXPECT_EQ(AccountIds(Drain(*m_accounts.EnumerateAccountsByProfile(9))), std::vector<int32_t>{2});
    EXPECT_EQ(AccountIds(Drain(*m_accounts.EnumerateAllAccounts())), (std::vector<int32_t>{1, 2, 3, 5}));
    // Tokens t0 < t1 < t2 < t3 put carl, account 5, first.
    EXPECT_EQ(AccountIds(Drain(*m_accounts.EnumerateAllAccountsByToken())), (std::vector<int32_t>{5, 1, 2, 3}));
    const auto placed = DrainPairs(*m_accounts.EnumerateAllAccountsWithPlacement());
    ASSERT_EQ(placed.size(), 4u);
    // The cabinet storage node id reads present even though no node update was made.
    EXPECT_TRUE(placed[0].second.CabinetStorageNodeId.IsPresent());
}

TEST_F(AccountPersistencyTest, RemovedAccountIsFoundAndRestoredByNameAndPassword) {
    m_accounts.AddAccount(MakeAccount("alice", "one", "t1"));
    // The removal time comes from the clock, 7777.
    m_now = 7777;
    m_accounts.RemoveAccount(1);
    EXPECT_EQ(CatchFailure([&] { m_accounts.GetAccountInfoById(1, nullptr); }).code, 1802);

    AccountInfo found;
    // A wrong password does not find the removed account.
    EXPECT_FALSE(m_accounts.FindRemovedAccount("alice", "two", found));
    ASSERT_TRUE(m_accounts.FindRemovedAccount("alice", "one", found));
    EXPECT_EQ(found.RemovalTime.Value().Seconds(), 7777);

    AccountInfo restored;
    ASSERT_TRUE(m_accounts.RestoreRemovedAccount("alice", "one", restored));
    EXPECT_EQ(restored.RemovalTime.Value().Seconds(), 7777);
    // After restore the stored account reads removal time 0, while the copy handed back still
    // shows 7777.
    EXPECT_EQ(m_accounts.GetAccountInfoById(1, nullptr).RemovalTime.Value().Seconds(), 0);
    // A second restore returns false: no removed account with that name and password is left.
    EXPECT_FALSE(m_accounts.RestoreRemovedAccount("alice", "one", restored));
}

TEST_F(AccountPersistencyTest, RestoreNextToALiveTwinFailsAndLeavesTheAccountRemoved) {
    m_accounts.AddAccount(MakeAccount("alice", "one", "t1"));
    m_accounts.RemoveAccount(1);
    m_accounts.AddAccount(MakeAccount("alice", "one", "t2"));
    AccountInfo restored;
    // A live account with the same name and password makes restore fail with 1801, and the removed
    // record stays removed.
    EXPECT_EQ(CatchFailure([&] { m_accounts.RestoreRemovedAccount("alice", "one", restored); }).code, 1801);
    AccountInfo found;
    EXPECT_TRUE(m_accounts.FindRemovedAccount("alice", "one", found));
    EXPECT_EQ(AccountIds(Drain(*m_accounts.EnumerateAllAccounts())), std::vector<int32_t>{2});
    // The same token held by another live account blocks the restore too.
    m_accounts.AddAccount(MakeAccount("bob", "pw", "tb"));
    // bob gets id 3, after removed 1 and live 2.
    m_accounts.RemoveAccount(3);
    m_accounts.AddAccount(MakeAccount("bobby", "pw", "tb"));
    // bobby differs in name, so only the shared token "tb" blocks this restore.
    EXPECT_EQ(CatchFailure([&] { m_accounts.RestoreRemovedAccount("bob", "pw", restored); }).code, 1801);
    EXPECT_TRUE(m_accounts.FindRemovedAccount("bob", "pw", found));
}

// Account 1 (partner 5) is created at 100 and removed at 200; account 2 belongs to partner 6;
// account 3 (partner 5) is created at 150.
TEST_F(AccountPersistencyTest, AccountsOfPartnersAtTimeCountFromCreationToRemoval) {
    AccountInfo early = MakeAccount("a", "1", "t1", 5);
    early.CreationTime = UnixTime::FromSeconds(100);
    m_accounts.AddAccount(early);
    m_accounts.AddAccount(MakeAccount("b", "1", "t2", 6));
    m_now = 200;
    m_accounts.RemoveAccount(1);
    AccountInfo later = MakeAccount("c", "1", "t3", 5);
    later.CreationTime = UnixTime::FromSeconds(150);
    m_accounts.AddAccount(later);

    const auto at = [&](int64_t seconds) {
        return AccountIds(Drain(*m_accounts.EnumerateAccountsOfPartnersAtTime({5}, UnixTime::FromSeconds(seconds))));
    };
    // At 99 nothing exists yet; at 100 only 1, so creation counts inclusively; at 200 both 1 and
    // 3, so the removal second still counts; at 201 only 3.
    EXPECT_EQ(at(99), std::vector<int32_t>{});
    EXPECT_EQ(at(100), std::vector<int32_t>{1});
    EXPECT_EQ(at(200), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(at(201), std::vector<int32_t>{3});
}

TEST_F(AccountPersistencyTest, MigrationWalkMarksRemovedAccountsAndRollbackStoresThemBack) {
    m_accounts.AddAccount(MakeAccount("live", "1", "t1"));
    // StoreWithId writes the given id and removal time as they stand, without taking a new id.
    AccountInfoWithPlacement removed{MakeAccount("gone", "1", "t2"), {}};
    removed.Account.Id = 2;
    removed.Account.RemovalTime = UnixTime::FromSeconds(4321);
    m_accounts.StoreWithId(removed);
    AccountInfoWithPlacement untimed{MakeAccount("untimed", "1", "t3"), {1, 2, 3, 4}};
    untimed.Account.Id = 42;
    m_accounts.StoreWithId(untimed);
    AccountInfoWithPlacement live{MakeAccount("back", "1", "t4"), {}};
    live.Account.Id = 43;
    live.Account.RemovalTime = UnixTime();
    m_accounts.StoreWithId(live);
    m_accounts.Flush();

    // From record 0 the walk reads every record in record order, removed ones included: ids 1, 2,
    // 42 and 43.
    const auto records = Drain(*m_accounts.EnumerateAllFromRecord(0));
    ASSERT_EQ(records.size(), 4u);
    std::vector<int64_t> removalTimes;
    for (const auto& record : records) {
        removalTimes.push_back(record.Account.RemovalTime.Value().Seconds());
    }
    EXPECT_EQ(removalTimes, (std::vector<int64_t>{0, 4321, 42, 0}));
    EXPECT_EQ(records[2].Placement, (AccountPlacement{1, 2, 3, 4}));
    // Starting at record 3 leaves only the last of the four; starting at 9, past the end, leaves
    // none.
    EXPECT_EQ(Drain(*m_accounts.EnumerateAllFromRecord(3)).size(), 1u);
    EXPECT_TRUE(Drain(*m_accounts.EnumerateAllFromRecord(9)).empty());
    // The ordinary walk keeps only 1 and 43, the records that read as live.
    EXPECT_EQ(AccountIds(Drain(*m_accounts.EnumerateAllAccounts())), (std::vector<int32_t>{1, 43}));
    // The next id follows the highest stored id, 43, not the record count.
    EXPECT_EQ(m_accounts.AddAccount(MakeAccount("next", "1", "t5")), 44);
}

TEST_F(AccountPersistencyTest, FirstCreationTimeLeavesTheTableWritable) {
    // An empty table reads creation time 0, and the add right after must still succeed.
    EXPECT_EQ(m_accounts.GetFirstAccountCreationTime().Seconds(), 0);
    EXPECT_EQ(m_accounts.AddAccount(MakeAccount("alice", "one", "t1")), 1);
    m_accounts.RemoveAccount(1);
    // A removed account still counts for the first creation time.
    EXPECT_EQ(m_accounts.GetFirstAccountCreationTime().Seconds(), 1000);
}

TEST_F(AccountPersistencyTest, OpenWithoutHistoryRefusesAFileOfAnotherStructure) {
    // A two-field layout that no conversion maps to the account structure.
    const auto other = MakeStructure({{"Id", FieldInfo::Int32}, {"Name", FieldInfo::Character, 52}});
    WithTable(m_folder.Path().string(), "account", other.get(), [](CodeBaseTable&) {});
    const std::vector<uint8_t> before = FileBytes(TablePath("account", 'd'));
    // Open with an empty history refuses this layout, and the .d file must keep every byte.
    EXPECT_NE(CatchFailure([&] { m_accounts.Open(std::make_unique<TableStructureHistory>()); }, true).message, "");
    EXPECT_EQ(FileBytes(TablePath("account", 'd')), before);
}

}  // namespace
