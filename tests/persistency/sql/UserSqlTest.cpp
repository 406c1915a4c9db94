/*
 * Checks UserPersistencySql on every registered SQL backend. It covers how passwords are stored,
 * modify and soft removal, flag reading, migrated inserts, lookup by name or email, and the key
 * option. SetUp writes a key-material file holding this test's salt and registers it before
 * building m_users with kUserKeyText; TearDown unregisters it before dropping m_users and the base
 * fixture. The password checks write the stored values and inputs into m_folder and run the
 * openssl command line on them, so the stored forms are checked by a tool independent of the code
 * under test. Users of the tests are built by User, with password "pw-" plus the name.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "base/Exception.h"
#include "core/config/KeyMaterial.h"
#include "core/util/HexUtil.h"
#include "db/DbExceptions.h"
#include "persistency/schema/ManagementDatabaseSchema.h"
#include "persistency/schema/UserRecordMatcher.h"
#include "persistency/sql/UserPersistencySql.h"
#include "tests/support/ProgramRun.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

// The password key text; openssl turns it into the AES-256 key by taking its SHA-256 digest.
const char kUserKeyText[] = "user-key text";
// 44 bytes of salt of this test's own, so the digest can be checked by openssl.
const char kUserTestSalt[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGH";

class UserSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareManagementDatabaseSchema(); }

    // Without a connection the backend is not run, so nothing is set up. The salt goes into the
    // file in hex, and the same raw bytes are appended to the password by the openssl digest
    // check.
    void SetUp() override {
        SqlPersistencyTest::SetUp();
        if (!m_connection) return;
        const std::string ini = (m_folder.Path() / "secure_config.ini").string();
        std::ofstream(ini) << "[KeyMaterial]\nSaltedHashSalt=" << HexUtil::BinaryToHex(std::string(kUserTestSalt))
                           << "\n";
        SetKeyMaterialFile(ini);
        m_users = std::make_unique<UserPersistencySql>(*m_connection, kUserKeyText);
    }
    // Reverse order of SetUp: the key-material file is unregistered before the persistency object
    // and connection go away.
    void TearDown() override {
        SetKeyMaterialFile("");
        m_users.reset();
        SqlPersistencyTest::TearDown();
    }

    // Every user has role 1 and a password of "pw-" plus the name. The email stays absent when
    // none is given.
    static UserInfo User(int32_t partner, const std::string& name, const std::string& email = "") {
        UserInfo user;
        user.PartnerId = partner;
        user.Name = OptionalNonEmptyString(name);
        user.Password = OptionalNonEmptyString("pw-" + name);
        user.RoleId = 1;
        if (!email.empty()) user.EmailAddress = email;
        return user;
    }

    // Collects names in the order the iterator yields them, so ElementsAre checks the query's
    // order.
    std::vector<std::string> Names(std::unique_ptr<IForwardIterator<UserInfo>> users) {
        std::vector<std::string> names;
        UserInfo user;
        while (users->Next(user)) names.push_back(GetText(user.Name));
        return names;
    }

    // Returns the first column of the first row, or an empty string when the query finds no row.
    std::string QueryText(const std::string& sql) {
        auto rows = db::PrepareSqlText(*m_connection, sql)->Execute();
        return rows->Next() ? rows->GetString(0).Value() : std::string();
    }

    // Holds the ini file and the openssl inputs for the test's lifetime.
    dbtest::TempFolder m_folder;
    std::unique_ptr<UserPersistencySql> m_users;
};

// The stored forms are checked by openssl: the password deciphers under the
// SHA-256 of the key text, the digest is the Base64 SHA-256 of password and salt.
TEST_P(UserSqlTest, StoredPasswordFormsAreWhatOpensslComputes) {
    const int32_t id = m_users->AddUser(User(1, "alice"));
    // Password is stored as hex of the ciphertext, which is turned back into bytes before openssl
    // reads it.
    const std::string stored = QueryText("SELECT Password FROM User WHERE Id = " + std::to_string(id));
    const std::string digest = QueryText("SELECT PasswordHash FROM User WHERE Id = " + std::to_string(id));
    const auto folder = m_folder.Path();
    std::ofstream(folder / "cipher.bin", std::ios::binary) << HexUtil::HexToBinary(stored);
    std::ofstream(folder / "key.txt", std::ios::binary) << kUserKeyText;
    std::ofstream(folder / "salted.txt", std::ios::binary) << "pw-alice" << kUserTestSalt;
    // openssl's -r output starts with the 64 hex digits of the digest; those 64 digits are the
    // 32-byte AES-256 key.
    const std::string key = testsupport::ShellOutput("openssl dgst -sha256 -r '" +
                                                     (folder / "key.txt").string() + "' | cut -c1-64");
    // ECB without padding: the plaintext comes out block-sized, with the password, a NUL and
    // filler.
    const std::string plain =
        testsupport::ShellOutput("openssl enc -d -aes-256-ecb -nopad -K " + key.substr(0, 64) + " -in '" +
                                 (folder / "cipher.bin").string() + "'");
    EXPECT_EQ(plain.substr(0, plain.find('\0')), "pw-alice");
    // Every filler byte after the NUL lies between 'A' and 'z'.
    for (char letter : plain.substr(plain.find('\0') + 1)) {
        EXPECT_TRUE(letter >= 'A' && letter <= 'z') << static_cast<int>(letter);
    }
    // The digest is Base64 of SHA-256 over the password bytes followed by the salt bytes, 44
    // characters for 32 bytes.
    EXPECT_EQ(digest, testsupport::ShellOutput("openssl dgst -sha256 -binary '" +
                                               (folder / "salted.txt").string() + "' | openssl base64 -A"));

    UserInfo withPassword;
    // EnumerateUsersWithPassword deciphers the password, while GetUserById leaves it absent.
    ASSERT_TRUE(m_users->EnumerateUsersWithPassword(1)->Next(withPassword));
    EXPECT_EQ(GetText(withPassword.Password), "pw-alice");
    UserInfo plainRead = m_users->GetUserById(id);
    EXPECT_FALSE(plainRead.Password.IsPresent());

    // The new password is deciphered afterwards, but PasswordHash stays equal to the digest of the
    // old one.
    m_users->SetUserPassword(id, "new-secret");
    ASSERT_TRUE(m_users->EnumerateUsersWithPassword(1)->Next(withPassword));
    EXPECT_EQ(GetText(withPassword.Password), "new-secret");
    EXPECT_EQ(QueryText("SELECT PasswordHash FROM User WHERE Id = " + std::to_string(id)), digest);
}

TEST_P(UserSqlTest, ModifyWritesSpecifiedMembersButNeverPasswordOrRemoval) {
    // Starts with an email set, so the change below overwrites a stored value.
    const int32_t id = m_users->AddUser(User(1, "alice", "a@x.example"));
    UserInfo changes;
    changes.Id = id;
    changes.EmailAddress = std::string("new@x.example");
    changes.Password = OptionalNonEmptyString("ignored");
    // Password is set on the change but must not be written; the deciphered password is still
    // "pw-alice".
    m_users->ModifyUser(changes);
    const UserInfo read = m_users->GetUserById(id);
    EXPECT_EQ(read.EmailAddress, OptionalValue<std::string>(std::string("new@x.example")));
    EXPECT_EQ(GetText(read.Name), "alice");
    UserInfo withPassword;
    ASSERT_TRUE(m_users->EnumerateUsersWithPassword(1)->Next(withPassword));
    EXPECT_EQ(GetText(withPassword.Password), "pw-alice");

    m_users->RemoveUser(id);
    // Removing the same user a second time throws.
    EXPECT_THROW(m_users->RemoveUser(id), db::EntityNotFoundException);
    try {
        // Modifying a removed user throws, with the entity and id in the message.
        m_users->ModifyUser(changes);
        FAIL() << "no exception";
    } catch (const db::EntityNotFoundException& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "User modifying failed: Entity \"user\" with id=" + std::to_string(id) + " not found in the database.");
    }
    // With true as the second argument the call does not throw for the removed user, yet
    // GetUserById still reports it as not found.
    m_users->ModifyUser(changes, true);
    try {
        m_users->GetUserById(id);
        FAIL() << "no exception";
    } catch (const db::EntityNotFoundException& failure) {
        EXPECT_EQ(std::string(failure.what()), "User #" + std::to_string(id) + " not found in the database");
    }
}

TEST_P(UserSqlTest, RemovedUsersLeaveTheirNameFreeAndListOnlyWhenAsked) {
    const int32_t first = m_users->AddUser(User(1, "alice"));
    m_users->AddUser(User(1, "bob"));
    m_users->RemoveUser(first);
    // The removed alice no longer blocks the name, while the active bob does.
    m_users->AddUser(User(1, "alice"));
    EXPECT_THROW(m_users->AddUser(User(1, "bob")), db::UniqueKeyConstraintException);
    // Active users only, bob then the new alice; with true the removed alice is listed first as
    // well.
    EXPECT_THAT(Names(m_users->EnumerateUsers(1)), ElementsAre("bob", "alice"));
    EXPECT_THAT(Names(m_users->EnumerateUsers(1, true)), ElementsAre("alice", "bob", "alice"));
    // Removal stamps the second: a namesake removed within the same second
    // would share the key, which the unique index refuses.
    m_users->RemoveUsersByPartnerId(2);
    // Moves the first alice's stamp 5 seconds back, so the new alice removed below cannot get the
    // same stamp.
    const int64_t removedAt = std::stoll(QueryText("SELECT RemovalTime FROM User WHERE Id = " + std::to_string(first)));
    db::PrepareSqlText(*m_connection, "UPDATE User SET RemovalTime = " + std::to_string(removedAt - 5) +
                                          " WHERE Id = " + std::to_string(first))
        ->Execute();
    // Removes bob and the new alice in one call; both get the same RemovalTime, which gives the
    // count of 1 below.
    m_users->RemoveUsersByPartnerId(1);
    // EnumerateAllUsers lists no removed user.
    EXPECT_TRUE(Names(m_users->EnumerateAllUsers()).empty());
    EXPECT_EQ(QueryText("SELECT COUNT(DISTINCT RemovalTime) FROM User WHERE Id <> " + std::to_string(first)), "1");
    UserInfo noPassword = User(2, "carol");
    // An empty password makes AddUser throw.
    noPassword.Password = NameText();
    EXPECT_THROW(m_users->AddUser(noPassword), db::DbException);
}

TEST_P(UserSqlTest, FlagsReadMaskedAndSelectSecurityOfficers) {
    UserInfo officer = User(1, "officer");
    // Only the officer is stored with the SecurityOfficer flag.
    officer.Flags = UserFlagSet().Set(UserFlags::SecurityOfficer);
    m_users->AddUser(officer);
    const int32_t plain = m_users->AddUser(User(1, "plain"));
    // 677 is 0x2A5; reading drops the 0x200 bit and yields 0xA5. Because plain is then listed as
    // an officer, the SecurityOfficer flag is among the bits of 0xA5.
    db::PrepareSqlText(*m_connection, "UPDATE User SET Flags = 677 WHERE Id = " + std::to_string(plain))->Execute();
    EXPECT_EQ(m_users->GetUserById(plain).Flags.Value().ToRaw(), 0xA5u);
    EXPECT_THAT(Names(m_users->EnumerateUsersWithSecurityOfficerFlag(1)), ElementsAre("officer", "plain"));
}

TEST_P(UserSqlTest, MigrationWritesOwnIdsAndReadsRemovalState) {
    UserInfo removed = User(1, "gone");
    removed.Id = 37;
    // The given id 37 is kept, and a removed migrated user gets a RemovalTime equal to its id.
    m_users->InsertMigratedUser(removed, true);
    UserInfo active = User(1, "here");
    active.Id = 12;
    m_users->InsertMigratedUser(active, false);
    EXPECT_EQ(QueryText("SELECT RemovalTime FROM User WHERE Id = 37"), "37");
    auto rows = m_users->EnumerateAllUsersWithRemovalState();
    UserInfo user;
    bool isRemoved = false;
    std::vector<std::pair<int32_t, bool>> seen;
    // Next also reports whether each row is removed. The expected order lists 37 before 12.
    while (rows->Next(user, isRemoved)) {
        seen.emplace_back(user.Id.Value(), isRemoved);
        EXPECT_NE(GetText(user.Password).rfind("pw-", 0), 0u) << "passwords stay enciphered";
    }
    EXPECT_THAT(seen, ElementsAre(std::pair<int32_t, bool>(37, true), std::pair<int32_t, bool>(12, false)));
}

TEST_P(UserSqlTest, LookupByNameOrEmailChainsEmailThenNameEachOnce) {
    // zed matches by email only, the second user by both email and name, the partner 2 user by
    // name only, and Bob matches nothing.
    m_users->AddUser(User(1, "zed", "alice@x.example"));
    m_users->AddUser(User(1, "alice@x.example", "alice@x.example"));
    m_users->AddUser(User(2, "alice@x.example"));
    m_users->AddUser(User(1, "Bob"));
    // Email matches come first, then name matches. The user matching both is listed once, giving
    // three rows.
    EXPECT_THAT(Names(m_users->EnumerateUsersByNameOrEmail(OptionalIntMatch("alice@x.example"))),
                ElementsAre("zed", "alice@x.example", "alice@x.example"));
    // Limiting the lookup to partner 2 leaves only that partner's user.
    EXPECT_THAT(Names(m_users->EnumerateUsersByNameOrEmail(OptionalIntMatch("alice@x.example", 2))),
                ElementsAre("alice@x.example"));
    // Lowercase "bob" does not find "Bob".
    EXPECT_TRUE(Names(m_users->EnumerateUsersByNameOrEmail(OptionalIntMatch("bob"))).empty());
    // An empty name or email makes the lookup throw.
    EXPECT_THROW(m_users->EnumerateUsersByNameOrEmail(OptionalIntMatch("")), SpecificException<105>);

    UserInfo found;
    // Takes the first match, zed, from partner 1.
    ASSERT_TRUE(FindUserByNameOrEmail(*m_users, 1, "alice@x.example", found));
    EXPECT_EQ(GetText(found.Name), "zed");
    // The Password member holds the 44-character Base64 digest.
    EXPECT_EQ(GetText(found.Password).size(), 44u) << "the digest, not the password";
    EXPECT_FALSE(FindUserByNameOrEmail(*m_users, 1, "nobody", found));
}

TEST_P(UserSqlTest, KeyTextIsAMandatoryOption) {
    Settings keys;
    try {
        // Settings without the key make the factory throw code 101 with the option's name in the
        // message.
        MakeUserPersistencySql(*m_connection, keys);
        FAIL() << "no exception";
    } catch (const Exception& failure) {
        EXPECT_EQ(failure.Code(), 101);
        EXPECT_STREQ(failure.what(), "Mandatory option 'UserPasswordEncryptionKey' is missing");
    }
    keys.GetMutableEntry("UserPasswordEncryptionKey").Set(kUserKeyText);
    // A persistency built from settings with the same key text writes a password that m_users
    // deciphers, so both paths use one key.
    auto users = MakeUserPersistencySql(*m_connection, keys);
    const int32_t id = users->AddUser(User(1, "alice"));
    UserInfo read;
    ASSERT_TRUE(m_users->EnumerateUsersWithPassword(1)->Next(read));
    EXPECT_EQ(read.Id, OptionalValue<int32_t>(id));
    EXPECT_EQ(GetText(read.Password), "pw-alice");
}

QUINDLE_SQL_BACKENDS(UserSqlTest);

}  // namespace
}  // namespace sqltest
