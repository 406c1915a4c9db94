/*
 * Tests the contact-person migration. The address splitter and validator are checked on tables of
 * cases. The fixture tests write contact_person tables into a temporary folder with AddContact,
 * run MigrateContactPersonsCommand against the fixture's database with Run, and read User rows
 * back through Users. They check the log lines, user fields and flags, that a second run adds
 * nothing, that existing users are completed rather than replaced, and that an older layout is
 * converted without touching the folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DatabaseCommandFixture.h"
#include "base/Exception.h"
#include "codebase/CodeBaseEnvironment.h"
#include "codebase/CodeBaseTableFactory.h"
#include "commands/database/MigrateContactPersonsCommand.h"
#include "core/logging/StoredSecrets.h"
#include "persistency/codebase/ContactPersonPersistencyCodeBase.h"
#include "tests/codebase/engine/EngineTestSupport.h"

namespace dbcommandtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Spaces, tabs, line breaks, commas and semicolons all split, and a run of them counts as one.
// Whitespace at the ends yields nothing, but a leading or trailing semicolon leaves an empty
// piece.
TEST(ContactAddressTest, SplitAtRunsOfSeparators) {
    struct Case {
        const char* field;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"", {}},
        {" \t\r\n", {}},
        {" a@b.cc ", {"a@b.cc"}},
        {"a@b.cc; c@d.ee", {"a@b.cc", "c@d.ee"}},
        {"a@b.cc,,;  c@d.ee", {"a@b.cc", "c@d.ee"}},
        {"a@b.cc;", {"a@b.cc", ""}},
        {";a@b.cc", {"", "a@b.cc"}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(cloud::SplitContactAddresses(c.field), ElementsAreArray(c.pieces)) << '"' << c.field << '"';
    }
}

// 50 characters is still accepted and 51 is not. A bracketed IP domain, a domain without a dot and
// text with spaces are all rejected.
TEST(ContactAddressTest, ValidAddresses) {
    const std::string local50 = std::string(44, 'a') + "@b.com";  // 50 characters
    const std::pair<std::string, bool> cases[] = {
        {"john.doe+x@example.com", true},
        {"a@[1.2.3.4]", false},
        {"a@b", false},
        {"", false},
        {"not an address", false},
        {local50, true},
        {"a" + local50, false},
    };
    for (const auto& [address, valid] : cases) EXPECT_EQ(cloud::IsValidContactAddress(address), valid) << address;
}

class MigrateContactPersonsTest : public DatabaseCommandTest {
protected:
    // A types value of zero leaves Types at the record's default. Every contact gets the same last
    // name and phone.
    void AddContact(int32_t partnerId, const std::string& email, uint32_t types, const std::string& first) {
        ContactPersonInfo person;
        person.PartnerId = partnerId;
        person.EmailAddress = email;
        if (types != 0) person.Types = ContactPersonTypeSet::FromRaw(types);
        person.FirstName = first;
        person.LastName = "Last";
        person.PhoneNumber = "555";
        CodeBaseTableFactory factory(m_tables.Path().string());
        ContactPersonPersistencyCodeBase(factory).AddContactPerson(person);
    }
    // The failure is stored in m_failure instead of thrown, so a test can inspect both the output
    // and the error of one run.
    std::string Run(const std::string& path) {
        cloud::MigrateContactPersonsCommandArguments arguments;
        arguments.path = path;
        arguments.serverUri = m_database->Uri();
        m_failure.clear();
        testing::internal::CaptureStdout();
        try {
            cloud::MigrateContactPersonsCommand().Execute(false, arguments);
        } catch (const std::exception& failure) {
            m_failure = failure.what();
        }
        return testing::internal::GetCapturedStdout();
    }
    // "name|first|last|phone|flags" of every user by name.
    std::vector<std::string> Users() {
        std::vector<std::string> rows;
        // IFNULL turns NULL into -, which keeps a missing value apart from an empty one.
        auto result = db::PrepareSqlText(*m_connection,
                                         "SELECT CONCAT_WS('|', Name, IFNULL(FirstName, '-'), IFNULL(LastName, '-'), "
                                         "IFNULL(PhoneNumber, '-'), IFNULL(Flags, '-')) FROM User ORDER BY Name")
                          ->Execute();
        while (result->Next()) rows.push_back(result->GetString(0).Value());
        return rows;
    }

    dbtest::TempFolder m_tables;
    std::string m_failure;
};

// Contact type bits become user flags one place higher: 0b00110 gives 12 and Sales 0b10000 gives
// 32. Both addresses of the billing contact become separate users with flag 64 and no names.
TEST_F(MigrateContactPersonsTest, ContactsBecomeUsersAndASecondRunAddsNone) {
    const int32_t billed = AddPartner("Billed", PartnerLevel::Reseller, PartnerRegistrationOrigin::Domestic, 2);
    const int32_t unbilled = AddPartner("Unbilled", PartnerLevel::Reseller, PartnerRegistrationOrigin::Domestic, {});
    AddContact(billed, "one@a.com", 0b00110, "One");            // id 1: AuthorizedSigner, Administrative
    AddContact(billed, "two@a.com; three@a.com", 0, "Two");     // id 2: the billing contact, two addresses
    AddContact(unbilled, "four@b.com;", 0b10000, "Four");       // id 3: Sales; two pieces, so no names
    AddContact(unbilled, "not an address", 0, "Bad");           // id 4

    const std::string first = Run(m_tables.Path().string());
    ASSERT_EQ(m_failure, "");
    EXPECT_THAT(first, HasSubstr("[MigrateContactPersonsCommand] MySQL password: ********\n"));
    EXPECT_THAT(first, HasSubstr("Skip contact person with id #3: invalid e-mail /'/'\n"));
    EXPECT_THAT(first, HasSubstr("Skip contact person with id #4: invalid e-mail /'not/'\n"));
    EXPECT_THAT(first, HasSubstr("[MigrateContactPersonsCommand] Finished contact persons migration\n"));
    // User flags: bit 2 AuthorizedSigner, 3 Administrative, 5 Sales, 6 Billing.
    const std::vector<std::string> expected = {
        "four@b.com|-|-|555|32",
        "one@a.com|One|Last|555|12",
        "three@a.com|-|-|555|64",
        "two@a.com|-|-|555|64",
    };
    EXPECT_THAT(Users(), ElementsAreArray(expected));
    const std::string stored = QueryText("SELECT Password FROM User WHERE Name = 'one@a.com'");
    // The stored password decrypts with the command key to 50 letters and digits.
    EXPECT_THAT(DecryptSecret(stored, kCommandUserKeyText), MatchesRegex("[0-9a-zA-Z]{50}"));

    // A second run prints exactly the same and adds no users.
    ASSERT_EQ(Run(m_tables.Path().string()), first);
    EXPECT_THAT(Users(), ElementsAreArray(expected));
}

// The user already there keeps FirstName Kept and password x. Only the last name, phone and flags
// come from the contact; type 0b01000 gives flag 16.
TEST_F(MigrateContactPersonsTest, ExistingUserIsCompletedNotReplaced) {
    const int32_t partner = AddPartner("P", PartnerLevel::Reseller, PartnerRegistrationOrigin::Domestic, {});
    AddContact(partner, "old@a.com", 0b01000, "New");
    dbtest::RunSql(*m_connection, "INSERT INTO User(PartnerId, Name, Password, PasswordHash, RoleId, FirstName, "
                                  "RemovalTime) VALUES (" +
                                      std::to_string(partner) + ", 'old@a.com', 'x', 'y', 1, 'Kept', 0)");
    Run(m_tables.Path().string());
    ASSERT_EQ(m_failure, "");
    EXPECT_THAT(Users(), ElementsAreArray({"old@a.com|Kept|Last|555|16"}));
    EXPECT_EQ(QueryText("SELECT Password FROM User"), "x");
}

// A missing path fails, and a folder without contact_person.d only logs a skip. A missing
// encryption key fails even for that folder, so the key is required whatever the folder holds.
TEST_F(MigrateContactPersonsTest, PathAndTableChecks) {
    Run((m_tables.Path() / "missing").string());
    EXPECT_EQ(m_failure, "Path '" + (m_tables.Path() / "missing").string() + "' does not exist");

    const std::string output = Run(m_tables.Path().string());
    EXPECT_EQ(m_failure, "");
    EXPECT_THAT(output, HasSubstr("Contact persons migration skipped: contact_person.d does not exists\n"));

    WriteSecureConfig(false);
    Run(m_tables.Path().string());
    EXPECT_EQ(m_failure, "Mandatory option 'UserPasswordEncryptionKey' is missing");
}

// A table of the layout before first and last names: converted on a copy,
// the folder is only read.
TEST_F(MigrateContactPersonsTest, AnOlderContactTableIsConvertedAndTheFolderStaysAsItWas) {
    const int32_t partner = AddPartner("P", PartnerLevel::Reseller, PartnerRegistrationOrigin::Domestic, {});
    {
        TableStructure old;
        for (const FieldInfo& field :
             {FieldInfo("Id", FieldInfo::Int32), FieldInfo("PartnerId", FieldInfo::Int32),
              FieldInfo("Types", FieldInfo::Int32), FieldInfo("Name", FieldInfo::Character, 152),
              FieldInfo("EmAddr", FieldInfo::Memo), FieldInfo("PhNum", FieldInfo::Memo)}) {
            old.AddField(field);
        }
        // Makes sure the table written really has the older layout the command must recognise.
        ASSERT_EQ(ComputeTableFingerprint(old), "87414A2DA0C54078AA3B");
        auto environment = CreateCodeBaseEnvironment(Fraction(4 * 1048576, 1));
        CodeBaseTableFactory factory(m_tables.Path().string());
        auto table = factory.CreateTable(*environment, "contact_person");
        std::lock_guard<CodeBaseMutex> lock(environment->GetMutex());
        table->OpenTable(old, CodeBaseOpenMode::ReadWrite);
        auto append = table->Append({});
        table->SetInt32("Id", 1);
        table->SetInt32("PartnerId", partner);
        table->SetInt32("Types", 0b01000);
        table->SetString("Name", "Older");
        table->SetMemoValue("EmAddr", "older@a.com");
        table->SetMemoValue("PhNum", "555");
        append->Commit();
        table->CloseTable();
    }
    // Every file's bytes are kept, so the comparison after the run catches any write, even one
    // that leaves the size unchanged.
    std::map<std::string, std::vector<uint8_t>> before;
    for (const auto& entry : std::filesystem::directory_iterator(m_tables.Path())) {
        before[entry.path().filename().string()] = xbase::test::ReadBytes(entry.path().string());
    }
    Run(m_tables.Path().string());
    ASSERT_EQ(m_failure, "");
    // The old Name became the first name; the last name is new and empty.
    EXPECT_THAT(Users(), ElementsAre(MatchesRegex("older@a\\.com\\|Older\\|-?\\|555\\|16")));
    std::map<std::string, std::vector<uint8_t>> after;
    for (const auto& entry : std::filesystem::directory_iterator(m_tables.Path())) {
        after[entry.path().filename().string()] = xbase::test::ReadBytes(entry.path().string());
    }
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace dbcommandtest
