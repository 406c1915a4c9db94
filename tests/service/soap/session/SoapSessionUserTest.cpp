// The user, permission and partner-adding operations, each against a canned
// reply of the fake: the request that went out and the records that came back.
#include <gtest/gtest.h>

#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Adds nothing to SoapSessionFixture, so each test gets a fresh fake and request log.
class SoapSessionUserTest : public SoapSessionFixture {};

// Drains an iterator into a vector. The same Record object is reused for every Next, so values
// left from an earlier record show up only if Next does not clear them.
template <typename Record>
std::vector<Record> ReadUserRecords(IForwardIterator<Record>& iterator) {
    std::vector<Record> records;
    Record record;
    while (iterator.Next(record)) records.push_back(record);
    return records;
}

TEST_F(SoapSessionUserTest, EachOperationOnce) {
    auto session = NewSession(5, 0, PlainUrl());
    CannedReply("AddUser", "<mansvc:AddUserResponse><id>41</id></mansvc:AddUserResponse>");
    UserInfo user;
    user.PartnerId = 12;
    user.Name = OptionalNonEmptyString("anna");
    user.Password = OptionalNonEmptyString("pa55");
    // Disabled goes out as doubleCheckedEnabled false, as the request check at the end shows.
    user.DoubleCheckStatus = DoubleCheckState::Disabled;
    // The id from the canned AddUser reply is what AddUser returns.
    EXPECT_EQ(41, session->AddUser(user));

    CannedReply("EnumerateUsers",
                "<mansvc-15-0-0:EnumerateUsersResponse xmlns:mansvc-15-0-0=\"urn:zorv-com:cloud:mansvc:15.0.0\">"
                "<users><userInfo><id>41</id><partnerId>12</partnerId><name>anna</name><roleId>3</roleId>"
                "<doubleCheckedEnabled>true</doubleCheckedEnabled><emailAddress>a@example.com</emailAddress>"
                "</userInfo><userInfo><partnerId>5</partnerId></userInfo></users>"
                "</mansvc-15-0-0:EnumerateUsersResponse>");
    // Partner ids 12, 5 and 7 are sent sorted as 5, 7, 12, as the request check below shows.
    const std::vector<UserInfo> users = ReadUserRecords(*session->EnumerateUsers({12, 5, 7}));
    ASSERT_EQ(2u, users.size());
    EXPECT_EQ(41, users[0].Id.Value());
    EXPECT_EQ(3, users[0].RoleId.Value());
    // The reply's doubleCheckedEnabled true maps to DoubleCheckState::Enabled.
    EXPECT_EQ(DoubleCheckState::Enabled, users[0].DoubleCheckStatus.Value());
    EXPECT_EQ("a@example.com", users[0].EmailAddress.Value());
    EXPECT_EQ(5, users[1].PartnerId.Value());
    // The second user has no id in the reply, and it reads as absent despite the reused record, so
    // Next resets fields missing from an element.
    EXPECT_FALSE(users[1].Id.IsPresent());

    CannedReply("EnumerateUserRoles",
                "<mansvc:EnumerateUserRolesResponse><userRoles><userRoleInfo><id>1</id><name>SuperUser</name>"
                "</userRoleInfo></userRoles></mansvc:EnumerateUserRolesResponse>");
    const std::vector<UserRoleInfo> roles = ReadUserRecords(*session->EnumerateUserRoles());
    ASSERT_EQ(1u, roles.size());
    EXPECT_EQ(1, roles[0].Id);
    EXPECT_EQ("SuperUser", roles[0].Name);

    CannedReply("GetAutoLoginUrl", "<mansvc-16-7-1:GetAutoLoginUrlResponse xmlns:mansvc-16-7-1="
                                   "\"urn:zorv-com:cloud:mansvc:16.7.1\"><url>https://x/auto</url>"
                                   "</mansvc-16-7-1:GetAutoLoginUrlResponse>");
    EXPECT_EQ("https://x/auto", session->GetAutoLoginUrl(12));
    // Without a URL the result is empty.
    CannedReply("GetAutoLoginUrl", "<mansvc-16-7-1:GetAutoLoginUrlResponse xmlns:mansvc-16-7-1="
                                   "\"urn:zorv-com:cloud:mansvc:16.7.1\"></mansvc-16-7-1:GetAutoLoginUrlResponse>");
    // An empty GetAutoLoginUrl response yields an empty string rather than an error.
    EXPECT_EQ("", session->GetAutoLoginUrl(12));

    CannedReply("EnumeratePermissions",
                "<mansvc:EnumeratePermissionsResponse><permissions><actionPermission><entity>Partner</entity>"
                "<rights><string>Read</string><string>Delete</string></rights></actionPermission>"
                "<actionPermission><entity>Job</entity><rights></rights></actionPermission>"
                "</permissions></mansvc:EnumeratePermissionsResponse>");
    const std::vector<ActionPermission> permissions = ReadUserRecords(*session->EnumeratePermissions());
    // Entity names and right lists come back as numbers, and the Job entry with an empty rights
    // element gives 0 rights.
    EXPECT_EQ((std::vector<ActionPermission>{{3, 9}, {13, 0}}), permissions);

    const std::vector<std::string> requests = Requests();
    for (const std::string& expected : {
             // The AddUser body holds partner id, name, password and the double-check flag in that
             // order, with nothing in between for fields left unset.
             std::string("<userInfo><partnerId>12</partnerId><name>anna</name><password>pa55</password>"
                         "<doubleCheckedEnabled>false</doubleCheckedEnabled></userInfo>"),
             std::string("<partnerId>5</partnerId><partnerId>7</partnerId><partnerId>12</partnerId>"),
         }) {
        EXPECT_EQ(1u, CountWith(requests, expected)) << expected;
    }
    // The optional name stays out.
    EXPECT_EQ(2u, CountWith(requests, ":GetAutoLoginUrl><request><partnerId>12</partnerId></request>"));
}

// Every refusal happens locally: the log is checked empty at the end, so not even the log-in goes
// out.
TEST_F(SoapSessionUserTest, RefusalsSendNothing) {
    auto session = NewSession(5, 0, PlainUrl());
    // Code 1200 carries the qualified method name as its text.
    EXPECT_EQ(
        (std::pair<int32_t, std::string>{1200, "SoapManagementServiceSession::EnumerateUsersWithPassword"}),
        testsupport::ErrorCodeAndText<Exception>([&] { session->EnumerateUsersWithPassword(3); }));
    EXPECT_EQ(1200, testsupport::ErrorCodeAndText<Exception>([&] {
                        session->EnumerateUsersByFilter(UserLookupKey());
                    }).first);
    EXPECT_EQ(1200, testsupport::ErrorCodeAndText<Exception>([&] {
                        session->EnumerateUsersWithSecurityOfficerFlag(3);
                    }).first);
    EXPECT_EQ(1200, testsupport::ErrorCodeAndText<Exception>([&] {
                        session->EnumerateChildPartners(3, PartnerFieldSet(), ListRange(), PartnerFilter());
                    }).first);
    // GetClientSoftwareShortLink refuses with code 105 and a fixed message.
    EXPECT_EQ(
        (std::pair<int32_t, std::string>{105, "Method should not be called outside service"}),
        testsupport::ErrorCodeAndText<Exception>([&] { session->GetClientSoftwareShortLink("verb", 1); }));
    UserInfo noPartner;
    // A user without PartnerId is refused with code 105.
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { session->AddUser(noPartner); }).first);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(SoapSessionUserTest, PartnersAreAddedOnceWithTheirMembers) {
    auto session = NewSession(5, 0, PlainUrl());
    PartnerInfo partner;
    partner.Name = OptionalNonEmptyString("Acme");
    partner.ParentId = 1;
    partner.Level = PartnerLevel::Reseller;
    AdvancedPartnerPropertiesInfo advanced;
    advanced.ResponsibleUserId = 8;
    partner.AdvancedPartnerProperties = advanced;
    CannedReply("AddPartner", "<mansvc:AddPartnerResponse><partnerId>77</partnerId></mansvc:AddPartnerResponse>");
    // The true argument appears in the request as createDefaultAccount true.
    EXPECT_EQ(77, session->AddPartner(partner, true));

    CannedReply("AddPartnerEx", "<mansvc-17-5-0:AddPartnerExResponse xmlns:mansvc-17-5-0="
                                "\"urn:zorv-com:cloud:mansvc:17.5.0\"><partnerId>78</partnerId>"
                                "<resetPasswordUrl></resetPasswordUrl></mansvc-17-5-0:AddPartnerExResponse>");
    // Prefilled so the check after the call proves that an empty resetPasswordUrl overwrites the
    // argument.
    std::string url = "left over";
    EXPECT_EQ(78, session->AddPartnerEx(partner, false, url));
    EXPECT_EQ("", url);

    const std::vector<std::string> requests = Requests();
    // AddPartnerEx's element continues with Ex before the closing bracket, so this pattern matches
    // only the plain AddPartner request.
    EXPECT_EQ(1u, CountWith(requests, "<mansvc-17-5-0:AddPartner>"));
    // Both add requests carry the same partnerInfo, beginning with parentId, name and level.
    EXPECT_EQ(2u, CountWith(requests, "<partnerInfo><parentId>1</parentId><name>Acme</name><level>Reseller</level>"));
    EXPECT_EQ(2u, CountWith(requests, "</company><comment/><advancedPartnerProperties>"));
    // Only ResponsibleUserId was set, yet regionId goes out as 0 in both requests.
    EXPECT_EQ(2u, CountWith(requests, "<advancedPartnerProperties><regionId>0</regionId>"
                                      "<responsibleUserId>8</responsibleUserId></advancedPartnerProperties>"));
    // Counted once, because only the AddPartner call passed true.
    EXPECT_EQ(1u, CountWith(requests, "<createDefaultAccount>true</createDefaultAccount>"));
    // No external properties were set, so none appear in either request.
    EXPECT_EQ(0u, CountWith(requests, "externalPartnerProperties"));
}

// Adding is never sent twice: a connection lost after the request may have
// left fails the call instead of adding the partner again.
TEST_F(SoapSessionUserTest, AddingIsNotResentAfterALostConnection) {
    auto session = NewSession(5, 0, PlainUrl());
    // The rule drops the first AddPartner connection instead of answering it.
    AddRule("AddPartner*1=drop");
    PartnerInfo partner;
    partner.Name = OptionalNonEmptyString("Acme");
    const std::pair<int32_t, std::string> failure =
        testsupport::ErrorCodeAndText<Exception>([&] { session->AddPartner(partner, false); });
    // Despite a retry count of 5, the call fails with code 206 and names AddPartner, and the fake
    // logged a single AddPartner request.
    EXPECT_EQ(206, failure.first);
    EXPECT_NE(std::string::npos, failure.second.find("AddPartner")) << failure.second;
    EXPECT_EQ(1u, CountWith(Requests(), "<mansvc-17-5-0:AddPartner>"));
}

}  // namespace
