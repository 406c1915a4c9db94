/*
 * Tests the UserPasswordEncrypt command against a test database. The fixture adds users through
 * UserPersistencySql, then overwrites their Password column by raw SQL so a row is plain,
 * unreadable or enciphered under another key. Run executes the command with the database URI,
 * captures stdout and keeps any exception text in m_failure, so each test checks both the console
 * frame and the stored column. The tests cover a first run that enciphers plain rows and a second
 * run that leaves them alone, failures that roll back and name the user, a missing key option, and
 * an empty table.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "DatabaseCommandFixture.h"
#include "base/Exception.h"
#include "commands/database/UserPasswordEncrypt.h"
#include "core/logging/StoredSecrets.h"
#include "persistency/sql/UserPersistencySql.h"

namespace dbcommandtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class UserPasswordEncryptTest : public DatabaseCommandTest {
protected:
    void SetUp() override {
        DatabaseCommandTest::SetUp();
        // Without a connection no persistency object is built, and m_users stays null.
        if (!m_connection) return;
        // Built with the same key text that DecryptSecret uses in the checks, so what the command
        // writes can be read back.
        m_users = std::make_unique<UserPersistencySql>(*m_connection, kCommandUserKeyText);
    }
    void TearDown() override {
        // Released before the base teardown so it does not outlive the connection it was built on.
        m_users.reset();
        DatabaseCommandTest::TearDown();
    }

    // A user whose password row holds the plain text, as older releases
    // stored it; the digest is that of the same text.
    int32_t AddPlainUser(const std::string& name) {
        UserInfo user;
        user.PartnerId = 1;
        user.Name = OptionalNonEmptyString(name);
        user.Password = OptionalNonEmptyString("pw-" + name);
        user.RoleId = 1;
        // AddUser writes the row with its own form of the password; the next call replaces it.
        const int32_t id = m_users->AddUser(user);
        // The quotes are needed because SetStoredPassword splices the value into SQL as it is; for
        // name alice the column becomes pw-alice.
        SetStoredPassword(id, "'pw-" + name + "'");
        return id;
    }
    void SetStoredPassword(int32_t id, const std::string& sqlValue) {
        // sqlValue is inserted verbatim, so callers pass a quoted literal or any other SQL
        // expression.
        dbtest::RunSql(*m_connection,
                       "UPDATE User SET Password = " + sqlValue + " WHERE Id = " + std::to_string(id));
    }
    std::string StoredPassword(int32_t id) {
        return QueryText("SELECT Password FROM User WHERE Id = " + std::to_string(id));
    }
    // Runs the command and returns its console output; the failure, if
    // any, is left in m_failure.
    std::string Run() {
        cloud::UserPasswordEncryptArguments arguments;
        arguments.serverUri = m_database->Uri();
        // Cleared first so a failure from an earlier Run in the same test is not taken for this
        // run's.
        m_failure.clear();
        // Capture spans Execute so the console text is returned both on a normal return and after
        // a caught exception.
        testing::internal::CaptureStdout();
        try {
            cloud::UserPasswordEncrypt().Execute(false, arguments);
        } catch (const std::exception& failure) {
            // Only std::exception types are caught; their what() text is what the missing-key test
            // compares exactly.
            m_failure = failure.what();
        }
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<UserPersistencySql> m_users;
    std::string m_failure;
};

TEST_F(UserPasswordEncryptTest, PlainPasswordsAreEncipheredOnceAndASecondRunLeavesThem) {
    const int32_t alice = AddPlainUser("alice");
    const int32_t bob = AddPlainUser("bob");
    m_users->RemoveUser(bob);  // removed users are rewritten too

    const std::string first = Run();
    ASSERT_EQ(m_failure, "");
    EXPECT_THAT(first, HasSubstr("[UserPasswordEncrypt] User passwords encryption started.\n"));
    EXPECT_THAT(first, HasSubstr("] MySQL database: "));
    EXPECT_THAT(first, HasSubstr("s) Encryption of users finished.\n"));
    // The console must not echo a plain password.
    EXPECT_THAT(first, Not(HasSubstr("pw-alice")));
    // Reading back with the fixture key shows the row now holds a cipher of the original text.
    EXPECT_EQ(DecryptSecret(StoredPassword(alice), kCommandUserKeyText), "pw-alice");
    EXPECT_EQ(DecryptSecret(StoredPassword(bob), kCommandUserKeyText), "pw-bob");

    const std::string aliceStored = StoredPassword(alice);
    const std::string bobStored = StoredPassword(bob);
    // A second run must recognise both rows as enciphered, so the column text stays byte for byte
    // the same.
    const std::string second = Run();
    ASSERT_EQ(m_failure, "");
    EXPECT_EQ(StoredPassword(alice), aliceStored);
    EXPECT_EQ(StoredPassword(bob), bobStored);
    // The count of 2 includes the removed user bob, which the first run also rewrote.
    EXPECT_THAT(second, HasSubstr("2 User passwords were encrypted already and were left as they are."));
}

TEST_F(UserPasswordEncryptTest, UnrecognisedOrMissingPasswordStopsNamingTheUserAndChangesNothing) {
    struct Case {
        const char* name;
        const char* storedValue;
    };
    // Each case gives dave a Password value the command cannot take, while carol stays plain.
    const Case cases[] = {
        {"neither plain nor enciphered", "'not-the-password'"},
        {"enciphered under another key", ""},
        {"empty password", "''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared on each pass so earlier cases leave no rows; the ids therefore change and are
        // taken from AddPlainUser.
        dbtest::RunSql(*m_connection, "DELETE FROM User");
        const int32_t plain = AddPlainUser("carol");
        const int32_t broken = AddPlainUser("dave");
        // An empty storedValue selects a cipher of dave's own password made under another key,
        // quoted as an SQL literal.
        const std::string value = *c.storedValue != '\0'
                                      ? std::string(c.storedValue)
                                      : "'" + EncryptSecret("pw-dave", "another key") + "'";
        SetStoredPassword(broken, value);

        const std::string output = Run();
        EXPECT_NE(m_failure, "");
        EXPECT_THAT(output, HasSubstr("[UserPasswordEncrypt] Error for user with id = " + std::to_string(broken) +
                                      ". Error reason: "));
        EXPECT_EQ(StoredPassword(plain), "pw-carol") << "the transaction is rolled back";
        EXPECT_THAT(output, Not(HasSubstr("Encryption of users finished.")));
    }
}

TEST_F(UserPasswordEncryptTest, MissingKeyFailsBeforeAnyDatabaseWork) {
    const int32_t alice = AddPlainUser("alice");
    // Writing the config with false leaves out the key option, so the command fails while reading
    // its options.
    WriteSecureConfig(false);
    const std::string output = Run();
    EXPECT_EQ(m_failure, "Mandatory option 'UserPasswordEncryptionKey' is missing");
    // No connection line on the console shows that the failure came before the database was
    // opened.
    EXPECT_THAT(output, Not(HasSubstr("MySQL server")));
    // The row keeps its plain text.
    EXPECT_EQ(StoredPassword(alice), "pw-alice");
}

TEST_F(UserPasswordEncryptTest, EmptyTableWritesTheFrameAndNoProgress) {
    const std::string output = Run();
    ASSERT_EQ(m_failure, "");
    EXPECT_THAT(output, HasSubstr("s) Selecting users started.\n"));
    EXPECT_THAT(output, HasSubstr("s) Encryption of users started.\n"));
    EXPECT_THAT(output, HasSubstr("s) Encryption of users finished.\n"));
    // With no rows, no per-user line is written.
    EXPECT_THAT(output, Not(HasSubstr("was encrypted")));
}

}  // namespace
}  // namespace dbcommandtest
