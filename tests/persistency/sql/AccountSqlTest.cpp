/*
 * Runs the account persistency against a real database built from the management schema, with a
 * clock the test moves by hand so removal times are exact. An account is either active or removed,
 * and lookups, modifies, node updates and enumerations each act within one of those states. The
 * tests check which state each call sees and the exact not-found texts, and cover merge-on-modify,
 * restore, the chunked token walk, point-in-time queries and migration inserts that keep ids,
 * removal states and nodes. Add and AddRemoved create rows; the Ids overloads drain either kind of
 * iterator in query order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/sql/AccountPersistencySql.h"
#include "tests/support/ErrorText.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A clock the test sets; shared with the persistency it is handed to.
class SettableAccountClock : public persistency::IClock {
public:
    // The pointer is shared with the fixture, so writing *m_now after construction changes what
    // the persistency reads as the current time.
    explicit SettableAccountClock(std::shared_ptr<int64_t> seconds) : m_seconds(std::move(seconds)) {}
    UnixTime GetCurrentTime() const override { return UnixTime::FromSeconds(*m_seconds); }

private:
    std::shared_ptr<int64_t> m_seconds;
};

// Builds an account with the given partner, credentials and creation time, a fixed type, product
// and location, and a zero expiration time.
AccountInfo Account(int32_t partner, const std::string& name, const std::string& password, const std::string& token,
                    int64_t created = 1000) {
    AccountInfo account;
    account.Name = OptionalNonEmptyString(name);
    account.Password = OptionalNonEmptyString(password);
    account.Token = OptionalNonEmptyString(token);
    account.Type = AccountType::Halvorn;
    account.CreationTime = UnixTime::FromSeconds(created);
    account.ExpirationTime = UnixTime::FromSeconds(0);
    account.PartnerId = partner;
    account.ProductId = 1;
    account.LocationId = 1;
    return account;
}

class AccountSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    void SetUp() override {
        SqlPersistencyTest::SetUp();
        if (!m_connection) return;
        m_accounts = std::make_unique<AccountPersistencySql>(*m_connection,
                                                             std::make_unique<SettableAccountClock>(m_now));
    }
    void TearDown() override {
        m_accounts.reset();
        SqlPersistencyTest::TearDown();
    }

    int32_t Add(const AccountInfo& account) { return m_accounts->AddAccount(account); }

    // Adds and removes an account at the given time.
    int32_t AddRemoved(const AccountInfo& account, int64_t removedAt) {
        const int32_t id = Add(account);
        *m_now = removedAt;
        // The clock is set before RemoveAccount, so the stored removal time is removedAt; the
        // clock keeps that value for later calls.
        m_accounts->RemoveAccount(id);
        return id;
    }

    // Both overloads drain an iterator to the end, keeping the query's order.
    static std::vector<int32_t> Ids(std::unique_ptr<IForwardIterator<AccountInfo>> accounts) {
        std::vector<int32_t> ids;
        AccountInfo account;
        while (accounts->Next(account)) ids.push_back(account.Id.Value());
        return ids;
    }

    static std::vector<int32_t> Ids(std::unique_ptr<IForwardIterator<int32_t>> rows) {
        std::vector<int32_t> ids;
        int32_t id = 0;
        while (rows->Next(id)) ids.push_back(id);
        return ids;
    }

    // The current time starts at second 5000, later than the default creation time of 1000.
    std::shared_ptr<int64_t> m_now = std::make_shared<int64_t>(5000);
    std::unique_ptr<AccountPersistencySql> m_accounts;
};

TEST_P(AccountSqlTest, LookupsFindActiveAccountsAndMaskTheToken) {
    if (!m_connection) GTEST_SKIP();
    // Two active accounts share the name anne and differ in password; bob exists once removed and
    // once active.
    const int32_t anne = Add(Account(1, "anne", "pw1", "tok-a"));
    const int32_t anne2 = Add(Account(1, "anne", "pw2", "tok-b"));
    const int32_t removed = AddRemoved(Account(1, "bob", "pw", "tok-c"), 6000);
    const int32_t bob = Add(Account(1, "bob", "pw", "tok-d"));
    // Gives bob home account node 11 and home storage node 12, which the placement reads back
    // below.
    m_accounts->UpdateHomeNode(bob, 11, 12);

    // By name and password; the removed namesake does not count.
    AccountPlacement placement;
    // The password picks anne2 of the two annes; with no node set, the placement comes back
    // default.
    EXPECT_EQ(m_accounts->GetAccountInfo("anne", "pw2", &placement).Id.Value(), anne2);
    EXPECT_EQ(placement, AccountPlacement{});
    // An empty password looks up by name alone; the removed bob is ignored, so the active one is
    // unique.
    AccountInfo found = m_accounts->GetAccountInfo("bob", "", &placement);
    EXPECT_EQ(found.Id.Value(), bob);
    EXPECT_EQ(found.Token.Value().Get(), "tok-d");
    EXPECT_EQ(placement.HomeAccountNodeId.Value(), 11);
    EXPECT_EQ(placement.HomeStorageNodeId.Value(), 12);
    EXPECT_FALSE(placement.CabinetAccountNodeId.IsPresent());
    // The placement output may be null.
    EXPECT_EQ(m_accounts->GetAccountInfo("bob", "", nullptr).Id.Value(), bob);

    // An empty password is a lookup by name: two active namesakes are an error.
    EXPECT_THROW(m_accounts->GetAccountInfo("anne", "", nullptr), db::MultipleEntitiesFoundException);
    EXPECT_EQ(testsupport::ErrorText([&] { m_accounts->GetAccountInfo("anne", "", nullptr); }),
              "More than one account named 'anne' found in the database");
    EXPECT_EQ(m_accounts->GetAccountInfo("anne", "pw1", nullptr).Id.Value(), anne);

    struct Miss {
        const char* what;
        std::function<void()> call;
        std::string message;
    };
    // Each miss must throw EntityNotFoundException with exactly this text; a token never appears
    // in a message, only '***'.
    const std::vector<Miss> misses = {
        {"wrong password", [&] { m_accounts->GetAccountInfo("anne", "nope", nullptr); },
         "Account 'anne' with specified password not found in the database"},
        {"unknown name without password", [&] { m_accounts->GetAccountInfo("carl", "", nullptr); },
         "Account 'carl' with specified password not found in the database"},
        {"removed by id", [&] { m_accounts->GetAccountInfoById(removed, nullptr); },
         "Account #" + std::to_string(removed) + " not found in the database."},
        {"active as removed", [&] { m_accounts->GetRemovedAccountInfoById(bob, nullptr); },
         "Account #" + std::to_string(bob) + " not found in the database."},
        {"removed token", [&] { m_accounts->GetAccountInfoByToken("tok-c", nullptr); },
         "Account with token '***' not found in the database."},
        {"active token as removed", [&] { m_accounts->GetRemovedAccountInfoByToken("tok-d", nullptr); },
         "Account with token '***' not found in the database."},
    };
    for (const Miss& miss : misses) {
        SCOPED_TRACE(miss.what);
        EXPECT_THROW(miss.call(), db::EntityNotFoundException);
        EXPECT_EQ(testsupport::ErrorText(miss.call), miss.message);
    }
    // A failed lookup leaves the placement it was given unchanged.
    AccountPlacement untouched;
    untouched.CabinetAccountNodeId = 99;
    EXPECT_THROW(m_accounts->GetAccountInfoById(removed, &untouched), db::EntityNotFoundException);
    EXPECT_EQ(untouched.CabinetAccountNodeId.Value(), 99);

    // The removed lookup finds the removed bob with the clock value 6000 set by AddRemoved.
    EXPECT_EQ(m_accounts->GetRemovedAccountInfoById(removed, nullptr).RemovalTime.Value().Seconds(), 6000);
    EXPECT_EQ(m_accounts->GetAccountInfoByToken("tok-d", nullptr).Id.Value(), bob);
    EXPECT_EQ(m_accounts->GetRemovedAccountInfoByToken("tok-c", nullptr).Id.Value(), removed);
    EXPECT_EQ(m_accounts->GetAccountInfoById(anne, nullptr).Name.Value().Get(), "anne");
}

// Flags keep only their three defined bits when read; times are 64-bit, so
// one past 2038 comes back whole.
TEST_P(AccountSqlTest, FlagsAreMaskedAndLateTimesRoundTrip) {
    if (!m_connection) GTEST_SKIP();
    // With no accounts the first creation time is second 0.
    EXPECT_EQ(m_accounts->GetFirstAccountCreationTime().Seconds(), 0);
    const int64_t late = 4102444800;  // 2100-01-01
    AccountInfo account = Account(1, "late", "pw", "tok-late", late);
    account.ExpirationTime = UnixTime::FromSeconds(late + 86400);
    account.Features = std::string("f=1");
    // 2^40 needs more than 32 bits, so the round trip shows the column keeps all 64.
    account.ExpectedBackupSize = int64_t{1} << 40;
    const int32_t id = Add(account);
    const int32_t plain = Add(Account(1, "plain", "pw", "tok-plain", 2000));

    AccountInfo read = m_accounts->GetAccountInfoById(id, nullptr);
    EXPECT_EQ(read.CreationTime.Value().Seconds(), late);
    EXPECT_EQ(read.ExpirationTime.Value().Seconds(), late + 86400);
    EXPECT_EQ(read.ExpectedBackupSize.Value(), int64_t{1} << 40);
    EXPECT_EQ(read.Features.Value(), "f=1");
    EXPECT_FALSE(read.Flags.IsPresent());
    EXPECT_FALSE(read.ProfileId.IsPresent());
    // The earliest creation wins: 2000 from plain, not the later one.
    EXPECT_EQ(m_accounts->GetFirstAccountCreationTime().Seconds(), 2000);

    // 13 has the bits worth 8, 4 and 1; only the three lowest bits are kept, so the read gives 13
    // & 7 = 5.
    dbtest::RunSql(*m_connection, "UPDATE Account SET Flags = 13 WHERE Id = " + std::to_string(plain));
    read = m_accounts->GetAccountInfoById(plain, nullptr);
    ASSERT_TRUE(read.Flags.IsPresent());
    EXPECT_EQ(read.Flags.Value().ToRaw(), 5u);
    *m_now = late + 5;
    // The removal time late + 5 is also beyond the 32-bit range.
    m_accounts->RemoveAccount(id);
    EXPECT_EQ(m_accounts->GetRemovedAccountInfoById(id, nullptr).RemovalTime.Value().Seconds(), late + 5);
}

TEST_P(AccountSqlTest, WritesKeepTheRemovalStateAndTheStoredMembers) {
    if (!m_connection) GTEST_SKIP();
    AccountInfo account = Account(2, "anne", "pw", "tok-a");
    account.Id = 777;
    account.RemovalTime = UnixTime::FromSeconds(1234);
    // A ProfileId of 0 is stored as NULL, as the count below confirms.
    account.ProfileId = 0;
    const int32_t id = Add(account);
    // AddAccount ignores the preset Id 777 and the removal time 1234: the account starts active
    // with removal time 0.
    EXPECT_NE(id, 777);
    AccountInfo stored = m_accounts->GetAccountInfoById(id, nullptr);
    EXPECT_EQ(stored.RemovalTime.Value().Seconds(), 0);
    EXPECT_FALSE(stored.ProfileId.IsPresent());
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Account WHERE ProfileId IS NULL"), 1);

    // Only the specified members change; a removal time is never merged.
    AccountInfo changes;
    changes.Id = id;
    changes.Name = OptionalNonEmptyString("annie");
    changes.RemovalTime = UnixTime::FromSeconds(99);
    // ProfileId 5 is present in the changes, so it replaces the NULL stored before.
    changes.ProfileId = 5;
    m_accounts->ModifyAccount(changes);
    stored = m_accounts->GetAccountInfoById(id, nullptr);
    EXPECT_EQ(stored.Name.Value().Get(), "annie");
    EXPECT_EQ(stored.Password.Value().Get(), "pw");
    EXPECT_EQ(stored.PartnerId.Value(), 2);
    EXPECT_EQ(stored.ProfileId.Value(), 5);
    // The removal time 99 in the changes was ignored.
    EXPECT_EQ(stored.RemovalTime.Value().Seconds(), 0);

    // Token, type and creation time are fixed by the schema.
    AccountInfo retoken;
    retoken.Id = id;
    retoken.Token = OptionalNonEmptyString("other");
    // A schema trigger refuses a changed token.
    EXPECT_THROW(m_accounts->ModifyAccount(retoken), db::TriggerException);

    *m_now = 7000;
    // RemoveAccount stores the clock's current second, 7000, as the removal time.
    m_accounts->RemoveAccount(id);
    EXPECT_EQ(QueryInt("SELECT RemovalTime FROM Account WHERE Id = " + std::to_string(id)), 7000);
    // Removal updates an active row, so a second removal finds none and reports a failed update.
    EXPECT_THAT(testsupport::ErrorText([&] { m_accounts->RemoveAccount(id); }),
                StartsWith("Entity to update was not found. Query: "));
    // ModifyAccount reaches only active accounts, so the removed one is not found.
    EXPECT_EQ(testsupport::ErrorText([&] { m_accounts->ModifyAccount(changes); }),
              "Account #" + std::to_string(id) + " not found in the database.");
    changes.Name = OptionalNonEmptyString("gone");
    // ModifyRemovedAccount changes the removed row and, as before, leaves its removal time alone.
    m_accounts->ModifyRemovedAccount(changes);
    EXPECT_EQ(m_accounts->GetRemovedAccountInfoById(id, nullptr).Name.Value().Get(), "gone");
    EXPECT_EQ(m_accounts->GetRemovedAccountInfoById(id, nullptr).RemovalTime.Value().Seconds(), 7000);

    // Node updates act within one removal state.
    EXPECT_THROW(m_accounts->UpdateHomeNode(id, 1, 2), db::EntityNotFoundException);
    // The removed-account variants do reach it; both the home and the cabinet node land in the
    // placement.
    m_accounts->UpdateHomeNodeForRemovedAccount(id, 1, 2);
    m_accounts->UpdateCabinetNodeForRemovedAccount(id, 3, 4);
    AccountPlacement placement;
    m_accounts->GetRemovedAccountInfoById(id, &placement);
    EXPECT_EQ(placement.HomeAccountNodeId.Value(), 1);
    EXPECT_EQ(placement.HomeStorageNodeId.Value(), 2);
    EXPECT_EQ(placement.CabinetAccountNodeId.Value(), 3);
    EXPECT_EQ(placement.CabinetStorageNodeId.Value(), 4);
    // An id with no account fails the same way.
    EXPECT_THROW(m_accounts->UpdateCabinetNodeForRemovedAccount(id + 100, 1, 2), db::EntityNotFoundException);
}

TEST_P(AccountSqlTest, RestoreBringsBackOneRemovedAccountOrNone) {
    if (!m_connection) GTEST_SKIP();
    const int32_t once = AddRemoved(Account(1, "solo", "pw", "tok-1"), 6000);
    AccountInfo out;
    // A wrong password neither restores nor fills out, whose Id stays unset.
    EXPECT_FALSE(m_accounts->RestoreAccount("solo", "wrong", out));
    EXPECT_FALSE(out.Id.IsPresent());
    EXPECT_FALSE(m_accounts->FindRemovedAccountInfo("solo", "wrong", out));
    ASSERT_TRUE(m_accounts->RestoreAccount("solo", "pw", out));
    EXPECT_EQ(out.Id.Value(), once);
    EXPECT_EQ(out.RemovalTime.Value().Seconds(), 6000);  // as it was found
    // The account is active again, with removal time 0.
    EXPECT_EQ(m_accounts->GetAccountInfoById(once, nullptr).RemovalTime.Value().Seconds(), 0);

    // Two removed twins would both become active: the unique index refuses
    // the statement and neither is restored.
    const int32_t first = AddRemoved(Account(1, "twin", "pw", "tok-2"), 6100);
    // The twins share name and password and differ only in token, so one restore call matches
    // both.
    const int32_t second = AddRemoved(Account(1, "twin", "pw", "tok-3"), 6200);
    EXPECT_THROW(m_accounts->RestoreAccount("twin", "pw", out), db::UniqueKeyConstraintException);
    // Both stay removed, in Id order.
    EXPECT_EQ(Ids(m_accounts->EnumerateRemovedAccounts(1)), (std::vector<int32_t>{first, second}));
}

TEST_P(AccountSqlTest, EnumerationsSeeTheirRemovalStateInIdOrder) {
    if (!m_connection) GTEST_SKIP();
    // a and the removed account share the name x, b's name x% holds a LIKE wildcard, and other
    // belongs to partner 2.
    const int32_t a = Add(Account(1, "x", "p1", "t3"));
    const int32_t removed = AddRemoved(Account(1, "x", "p2", "t1"), 6000);
    const int32_t b = Add(Account(1, "x%", "p3", "t2"));
    const int32_t other = Add(Account(2, "x", "p4", "t0"));
    AccountInfo profiled;
    profiled.Id = b;
    profiled.ProfileId = 9;
    m_accounts->ModifyAccount(profiled);
    // Cabinet nodes on storage node 50 for a and b, a home node on 50 for other, and a cabinet
    // node on 50 for the removed account.
    m_accounts->UpdateCabinetNode(a, 5, 50);
    m_accounts->UpdateCabinetNode(b, 6, 50);
    m_accounts->UpdateHomeNode(other, 7, 50);
    m_accounts->UpdateCabinetNodeForRemovedAccount(removed, 8, 50);

    EXPECT_THAT(Ids(m_accounts->EnumerateAccounts(1)), ElementsAre(a, b));
    EXPECT_THAT(Ids(m_accounts->EnumerateRemovedAccounts(1)), ElementsAre(removed));
    // Names match exactly: x does not find x%, and x% is not treated as a pattern that finds x.
    EXPECT_THAT(Ids(m_accounts->EnumerateAccountsByName(1, "x")), ElementsAre(a));
    EXPECT_THAT(Ids(m_accounts->EnumerateAccountsByName(1, "x%")), ElementsAre(b));
    EXPECT_THAT(Ids(m_accounts->EnumerateAccountsByProfile(9)), ElementsAre(b));
    // The removed account's cabinet node is on storage node 50 too, but it is not listed.
    EXPECT_THAT(Ids(m_accounts->EnumerateAccountIdsByCabinetStorageNode(50)), ElementsAre(a, b));
    EXPECT_THAT(Ids(m_accounts->EnumerateAccountIdsByHomeStorageNode(50)), ElementsAre(other));
    // Ordered by token t0, t2, t3; the removed account's t1 is skipped.
    EXPECT_THAT(Ids(m_accounts->EnumerateAllAccountsByToken()), ElementsAre(other, b, a));
    // Every active account of every partner: a, b and other.
    EXPECT_EQ(Ids(m_accounts->EnumerateAllAccounts()).size(), 3u);

    auto withNodes = m_accounts->EnumerateAllAccountsWithNodes();
    AccountInfo account;
    AccountPlacement placement;
    int count = 0;
    // Next fills account and placement together; a has only a cabinet node.
    while (withNodes->Next(account, placement)) {
        ++count;
        if (account.Id.Value() == a) {
            EXPECT_EQ(placement.CabinetAccountNodeId.Value(), 5);
            EXPECT_FALSE(placement.HomeAccountNodeId.IsPresent());
        }
    }
    EXPECT_EQ(count, 3);
}

// The token walk reads by Id in chunks: at every chunk size (one row, a
// divisor of the row count, the row count itself, more) each row comes once,
// removed ones with their removal time; a row added between two chunks
// beyond the last Id read is met too.
TEST_P(AccountSqlTest, TokenWalkMeetsEveryRowOnceAtEveryChunkSize) {
    if (!m_connection) GTEST_SKIP();
    std::vector<std::string> expected;
    // Six accounts: i = 1 and 4 are removed at 7001 and 7004, and the others stay active with
    // removal time 0.
    for (int i = 0; i < 6; ++i) {
        const std::string token = "walk-" + std::to_string(i);
        const int32_t id =
            i % 3 == 1 ? AddRemoved(Account(1, token, "p", token), 7000 + i) : Add(Account(1, token, "p", token));
        expected.push_back(std::to_string(id) + " " + token + " " + std::to_string(i % 3 == 1 ? 7000 + i : 0));
    }
    // Reads up to most rows as id, token and removal seconds, so a walk can stop between chunks
    // and go on later.
    const auto walk = [](IForwardIterator<AccountInfo>& rows, size_t most) {
        std::vector<std::string> seen;
        AccountInfo account;
        while (seen.size() < most && rows.Next(account)) {
            seen.push_back(std::to_string(account.Id.Value()) + " " + account.Token.Value().Get() + " " +
                           std::to_string(account.RemovalTime.Value().Seconds()));
        }
        return seen;
    };
    // Chunks of 1, 2, 3 and 6 divide the six rows; 7 is larger than the row count.
    for (const int32_t chunk : {1, 2, 3, 6, 7}) {
        auto rows = m_accounts->EnumerateAccountTokens(chunk);
        EXPECT_EQ(walk(*rows, 100), expected) << "chunks of " << chunk;
        AccountInfo account;
        // Once the rows are used up, Next keeps returning false.
        EXPECT_FALSE(rows->Next(account)) << "chunks of " << chunk;
    }

    // With chunks of 4, the first walk stops after one chunk; the late account's Id is above every
    // Id read so far, so the following chunk brings it.
    auto rows = m_accounts->EnumerateAccountTokens(4);
    std::vector<std::string> seen = walk(*rows, 4);
    const int32_t late = Add(Account(1, "late", "p", "late"));
    for (const std::string& row : walk(*rows, 100)) seen.push_back(row);
    expected.push_back(std::to_string(late) + " late 0");
    EXPECT_EQ(seen, expected);
}

TEST_P(AccountSqlTest, AccountsAtTimeIncludeBothBoundsPartnerByPartner) {
    if (!m_connection) GTEST_SKIP();
    const int64_t t = 10000;
    struct Row {
        int32_t partner;
        int64_t created;
        int64_t removed;  // 0: active
        bool existed;
    };
    // A row counts at T when it was created at or before T and was removed at or after T, or
    // never.
    const std::vector<Row> rows = {
        {3, t, t, true},           // created and removed at T
        {3, t - 5, t - 1, false},  // removed one second before
        {7, t + 1, 0, false},      // created one second after
        {7, t - 100, 0, true},     // active since before
        {7, t - 50, t + 30, true}, // removed later
        {5, t - 10, 0, true},      // partner not asked for
    };
    std::vector<int32_t> ids;
    for (size_t i = 0; i < rows.size(); ++i) {
        const AccountInfo account =
            Account(rows[i].partner, "n" + std::to_string(i), "pw", "tok" + std::to_string(i), rows[i].created);
        // Active rows are added plainly; the others are removed at their given second.
        ids.push_back(rows[i].removed == 0 ? Add(account) : AddRemoved(account, rows[i].removed));
    }
    // Every partner: rows 0, 3, 4 and 5 in Id order; row 1 was already gone and row 2 not yet
    // created.
    EXPECT_THAT(Ids(m_accounts->EnumerateAllAccountsAtTime(UnixTime::FromSeconds(t))),
                ElementsAre(ids[0], ids[3], ids[4], ids[5]));
    // Limited to partners 3 and 7, the rows come in creation order: t-100, t-50, then t.
    EXPECT_THAT(Ids(m_accounts->EnumerateAccountsAtTime({3, 7}, UnixTime::FromSeconds(t))),
                ElementsAre(ids[3], ids[4], ids[0]));
    // At t-100 only row 3 exists, created at exactly that second; partner 4 has no accounts.
    EXPECT_THAT(Ids(m_accounts->EnumerateAccountsAtTime({3, 4, 7}, UnixTime::FromSeconds(t - 100))),
                ElementsAre(ids[3]));
    // An empty partner list yields no rows.
    EXPECT_TRUE(Ids(m_accounts->EnumerateAccountsAtTime({}, UnixTime::FromSeconds(t))).empty());
}

TEST_P(AccountSqlTest, MigrationInsertsKeepIdsStatesAndNodes) {
    if (!m_connection) GTEST_SKIP();
    std::vector<AccountInfoWithPlacement> rows;
    // 100 rows with Ids 1000 to 1099; every third row (i = 0, 3, ..., 99) is removed at second 100
    // + i, and row i gets home account node i.
    for (int32_t i = 0; i < AccountPersistencySql::BulkInsertCollectionSize; ++i) {
        AccountInfoWithPlacement row;
        row.Account = Account(1, "m" + std::to_string(i), "pw", "mt" + std::to_string(i));
        row.Account.Id = 1000 + i;
        row.Account.ProfileId = 0;  // written as it is
        row.Account.RemovalTime = UnixTime::FromSeconds(i % 3 == 0 ? 100 + i : 0);
        row.Placement.HomeAccountNodeId = i;
        rows.push_back(row);
    }
    m_accounts->AddAccountsBulk(rows);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Account"), 100);
    // Unlike AddAccount, the bulk path keeps ProfileId 0 rather than storing NULL.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Account WHERE ProfileId = 0"), 100);

    // A copy of row 5, which is active, with Id 5 and a fresh token and name; its home account
    // node stays 5.
    AccountInfoWithPlacement single = rows[5];
    single.Account.Id = 5;
    single.Account.Token = OptionalNonEmptyString("single");
    single.Account.Name = OptionalNonEmptyString("single");
    m_accounts->AddAccountWithId(single);
    AccountPlacement placement;
    EXPECT_EQ(m_accounts->GetAccountInfoById(5, &placement).Token.Value().Get(), "single");
    EXPECT_EQ(placement.HomeAccountNodeId.Value(), 5);

    // A duplicate id fails with the database's own error, before any count check.
    for (AccountInfoWithPlacement& row : rows) {
        row.Account.Id = row.Account.Id.Value() + 1000;
        row.Account.Token = OptionalNonEmptyString("again" + std::to_string(row.Account.Id.Value()));
        row.Account.Name = row.Account.Token;
    }
    // Ids now run from 2000 to 2099 with fresh tokens, except row 50, whose Id 5 is already taken.
    rows[50].Account.Id = 5;
    EXPECT_THROW(m_accounts->AddAccountsBulk(rows), db::UniqueKeyConstraintException);
    // The count is still 101, so nothing from the failing collection remains.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM Account"), 101);

    // Removed rows first, latest removal first, then active ones by Id.
    auto all = m_accounts->EnumerateAllAccountsIncludingRemoved();
    AccountInfoWithPlacement row;
    std::vector<int32_t> order;
    while (all->Next(row)) order.push_back(row.Account.Id.Value());
    ASSERT_EQ(order.size(), 101u);
    // The 34 removed rows lead: i = 99, removed at 199 (Id 1099), then i = 96 (Id 1096), down to
    // index 33. Active rows follow by Id: the single row 5, then 1001, since 1000 was removed.
    EXPECT_EQ(order[0], 1099);
    EXPECT_EQ(order[1], 1096);
    EXPECT_EQ(order[34], 5);
    EXPECT_EQ(order[35], 1001);
}

QUINDLE_SQL_BACKENDS(AccountSqlTest);

}  // namespace
}  // namespace sqltest
