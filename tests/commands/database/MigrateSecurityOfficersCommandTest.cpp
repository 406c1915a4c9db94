/*
 * Tests the security-officer migration. ChooseSecurityOfficer and IsSecurityOfficerPartner are
 * checked on small case tables. The fixture test adds partners and users through
 * UserPersistencySql, runs MigrateSecurityOfficersCommand twice against the fixture's database and
 * reads each user's Flags. Only the role-1 user with the earliest first login in a suitable
 * partner gains the new bit. The second run must leave the same flags and the same report.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DatabaseCommandFixture.h"
#include "commands/database/MigrateSecurityOfficersCommand.h"
#include "persistency/sql/UserPersistencySql.h"

namespace dbcommandtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Leaving the login unset differs from setting it to zero, and the choice cases need both.
UserInfo SuperUser(int64_t firstLogin, bool loginSet = true) {
    UserInfo user;
    user.RoleId = 1;
    if (loginSet) user.FirstLoginTime = UnixTime::FromSeconds(firstLogin);
    return user;
}

// A zero or unset first login never counts; among the rest the earliest wins, and a tie keeps the
// first in the list. The result points into the vector and is turned into an index by pointer
// difference, with null meaning nobody.
TEST(SecurityOfficerChoiceTest, EarliestSetFirstLoginWins) {
    struct Case {
        const char* name;
        std::vector<UserInfo> users;
        int expectedIndex;  // -1: nobody
    };
    const Case cases[] = {
        {"earlier second", {SuperUser(100), SuperUser(50)}, 1},
        {"zero and unset", {SuperUser(0), SuperUser(0, false)}, -1},
        {"equal times", {SuperUser(70), SuperUser(70)}, 0},
        {"zero skipped", {SuperUser(0), SuperUser(90)}, 1},
    };
    for (const Case& c : cases) {
        const UserInfo* chosen = cloud::ChooseSecurityOfficer(c.users);
        EXPECT_EQ(chosen == nullptr ? -1 : static_cast<int>(chosen - c.users.data()), c.expectedIndex) << c.name;
    }
}

// Of these four pairs only Distributor with Domestic origin is rejected.
TEST(SecurityOfficerChoiceTest, SuitablePartners) {
    struct Case {
        PartnerLevel::Enum level;
        PartnerRegistrationOrigin::Enum origin;
        bool suitable;
    };
    const Case cases[] = {
        {PartnerLevel::Reseller, PartnerRegistrationOrigin::Domestic, true},
        {PartnerLevel::EndCustomer, PartnerRegistrationOrigin::ExternalWeb, true},
        {PartnerLevel::Distributor, PartnerRegistrationOrigin::IntegrationApi, true},
        {PartnerLevel::Distributor, PartnerRegistrationOrigin::Domestic, false},
    };
    for (const Case& c : cases) {
        PartnerInfo partner;
        partner.Level = c.level;
        partner.RegistrationOrigin = c.origin;
        EXPECT_EQ(cloud::IsSecurityOfficerPartner(partner), c.suitable) << c.level << "/" << c.origin;
    }
}

class MigrateSecurityOfficersTest : public DatabaseCommandTest {
protected:
    // Every user starts with flag 0b100, so the test can see that the migration adds a bit rather
    // than replacing the flags. A negative firstLogin leaves the login unset.
    int32_t AddUser(int32_t partner, const std::string& name, int32_t role, int64_t firstLogin) {
        UserInfo user;
        user.PartnerId = partner;
        user.Name = OptionalNonEmptyString(name);
        user.Password = OptionalNonEmptyString("pw");
        user.RoleId = role;
        user.Flags = UserFlagSet::FromRaw(0b100);
        if (firstLogin >= 0) user.FirstLoginTime = UnixTime::FromSeconds(firstLogin);
        return UserPersistencySql(*m_connection, kCommandUserKeyText).AddUser(user);
    }
    int64_t Flags(int32_t id) { return QueryInt("SELECT Flags FROM User WHERE Id = " + std::to_string(id)); }
    std::string Run() {
        cloud::MigrateSecurityOfficersCommandArguments arguments;
        arguments.serverUri = m_database->Uri();
        m_failure.clear();
        testing::internal::CaptureStdout();
        try {
            cloud::MigrateSecurityOfficersCommand().Execute(false, arguments);
        } catch (const std::exception& failure) {
            m_failure = failure.what();
        }
        return testing::internal::GetCapturedStdout();
    }
    std::string m_failure;
};

TEST_F(MigrateSecurityOfficersTest, FirstLoggedInSuperUserOfSuitablePartnersOnly) {
    const int32_t reseller = AddPartner("R", PartnerLevel::Reseller, PartnerRegistrationOrigin::Domestic, {});
    const int32_t api = AddPartner("A", PartnerLevel::Distributor, PartnerRegistrationOrigin::IntegrationApi, {});
    const int32_t other = AddPartner("D", PartnerLevel::Distributor, PartnerRegistrationOrigin::Domestic, {});
    const int32_t late = AddUser(reseller, "late", 1, 100);
    const int32_t early = AddUser(reseller, "early", 1, 50);
    const int32_t notSuper = AddUser(reseller, "operator", 2, 10);
    const int32_t rmm = AddUser(api, "rmmuser-1", 1, 20);
    const int32_t distributor = AddUser(other, "dist", 1, 20);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::string output = Run();
        ASSERT_EQ(m_failure, "");
        // early (50) beats late (100) and gains 0b10000000 on top of 0b100. operator logs in
        // earlier but has role 2. dist is a role-1 user of a Distributor/Domestic partner and is
        // skipped.
        EXPECT_EQ(Flags(early), 0b10000100);
        EXPECT_EQ(Flags(late), 0b100);
        EXPECT_EQ(Flags(notSuper), 0b100);
        EXPECT_EQ(Flags(rmm), 0b10000100);
        EXPECT_EQ(Flags(distributor), 0b100);
        // The warning fires for rmmuser-1, so the check for the RmmUser prefix is case-sensitive.
        EXPECT_THAT(output, HasSubstr("[SecurityOfficers] Warning! Darvex user without prefix 'RmmUser' became a "
                                      "Security Officer! UserId: " +
                                      std::to_string(rmm) + ", UserName: rmmuser-1, PartnerId: " +
                                      std::to_string(api) + "\n"));
        // The count is still 2 on the second run.
        EXPECT_THAT(output, HasSubstr("s) Migration complete. 2 users became a Security Officer.\n"));
        // The output must not contain the word password anywhere.
        EXPECT_THAT(output, Not(HasSubstr("password")));
    }
}

// With the key missing, only the start line is printed before the failure.
TEST_F(MigrateSecurityOfficersTest, MissingKeyFailsFirst) {
    WriteSecureConfig(false);
    const std::string output = Run();
    EXPECT_EQ(m_failure, "Mandatory option 'UserPasswordEncryptionKey' is missing");
    EXPECT_EQ(output, "[SecurityOfficers] Migration started.\n");
}

}  // namespace
}  // namespace dbcommandtest
