// The reading, changing and removing operations of partners, users, contacts,
// partner properties and notifications, each once against a canned reply of
// the fake: the request that went out and, for a reading one, its result.
#include <gtest/gtest.h>

#include <functional>

#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Runs the session's change, read and remove calls in one table-driven test. Each call gets a
// reply registered with the fixture just before it runs. The test then checks the parsed results,
// and checks that each expected request fragment went out exactly once. ChangeReply builds the
// reply envelopes, and ChangeCase pairs an operation name with its reply, its call and its
// expected fragment. The call lambdas write their results by reference into locals of the test,
// which are checked only after every case has run. A second test drives calls refused before
// sending and checks their error codes and that the fake saw no request.
class SoapSessionChangeTest : public SoapSessionFixture {};

// An empty version yields the unversioned "mansvc:" prefix with no namespace declaration.
// Otherwise the prefix carries the version and declares a namespace whose tail is the dotted
// version. For example, "15-0-0" gives prefix "mansvc-15-0-0" bound to a URI ending in "15.0.0".
std::string ChangeReply(const std::string& version, const std::string& element, const std::string& body) {
    if (version.empty()) return "<mansvc:" + element + ">" + body + "</mansvc:" + element + ">";
    const std::string prefix = "mansvc-" + version;
    std::string dotted = version;
    // Turns each dash into a dot, so "16-9-0" becomes "16.9.0" for the namespace URI, while the
    // prefix keeps the dashes.
    for (char& c : dotted) c = c == '-' ? '.' : c;
    return "<" + prefix + ":" + element + " xmlns:" + prefix + "=\"urn:zorv-com:cloud:mansvc:" + dotted + "\">" +
           body + "</" + prefix + ":" + element + ">";
}

// One table row: operation is both the key the canned reply is registered under and the label
// printed on failure. The call lambda runs against the shared session and stores any result in a
// captured local.
struct ChangeCase {
    const char* operation;
    std::string reply;
    std::function<void(SoapManagementServiceSession&)> call;
    // Part of the request that must have gone out.
    std::string sent;
};

TEST_F(SoapSessionChangeTest, EachOperationOnce) {
    auto session = NewSession(5, 0, PlainUrl());
    // Shared by the operations whose replies carry nothing to parse.
    const std::string empty = "<mansvc:EmptyResponse/>";
    const std::string user = "<userInfo><id>41</id><partnerId>12</partnerId><name>anna</name></userInfo>";
    const std::string transport = "<transport><id>8</id><partnerId>12</partnerId><type>Smtp</type>"
                                  "<parameters>host=mail</parameters></transport>";
    const std::string templateBody = "<notificationTemplate><id>3</id><templateId>2</templateId><name>welcome</name>"
                                     "<partnerId>12</partnerId><body>SGkh</body></notificationTemplate>";
    const std::string partner = "<partnerInfo><id>12</id><name>Acme</name><company><postAddress/></company>"
                                "</partnerInfo>";

    // Only Id and EmailAddress are set, and the expected fragment holds just those two elements
    // inside userInfo, so unset optional fields must not be written.
    UserInfo changedUser;
    changedUser.Id = 41;
    changedUser.EmailAddress = std::string("a@example.com");
    ContactPersonInfo person;
    person.Id = 4;
    person.PartnerId = 12;
    person.FirstName = std::string("Max");
    ContactNoteInfo note;
    note.Id = 6;
    note.ContactPersonId = 4;
    note.TypeOfContact = ContactType::InstantMessenger;
    NotificationTemplate welcome;
    welcome.Id = 3;
    welcome.TemplateId = 2;
    welcome.PartnerId = 12;
    welcome.Name = OptionalNonEmptyString("welcome");
    welcome.Body = OptionalNonEmptyString("Hi!");
    NotificationRule rule;
    rule.Id = 5;
    rule.Name = OptionalNonEmptyString("quota");
    rule.Expression = OptionalNonEmptyString("x");
    rule.Schedule = OptionalNonEmptyString("daily");
    rule.Recipients = OptionalNonEmptyString("ops@example.com");
    rule.StatType = StatisticsType::Restore;
    PartnerInfo changedPartner;
    changedPartner.Id = 12;
    changedPartner.ExternalCode = std::string("X-1");

    // Filled by the lambdas during the loop and checked after it, so every one must outlive the
    // cases vector.
    UserInfo readUser;
    UserInfo readUserById;
    std::string url;
    std::string currency;
    PartnerUsersLoginInfo logins;
    NotificationTemplate readTemplate;
    NotificationTemplate readPartnerTemplate;
    NotificationRule readRule;
    std::set<int32_t> applied;
    NotificationTransport readTransport;
    NotificationTransport lookedUp;
    std::string rootName;
    PartnerInfo byName;
    PartnerInfo byId;
    std::vector<PartnerStatistics> report;
    std::string detalization;

    // Cases run in table order, and each registers its own reply immediately before its call. An
    // operation can therefore reuse a body such as user, partner or transport without one reply
    // leaking into another.
    const std::vector<ChangeCase> cases = {
        {"GetUserInfo", ChangeReply("15-0-0", "GetUserInfoResponse", user),
         [&](auto& s) { readUser = s.GetUserInfo(12, "anna", "pa55"); },
         "<partnerId>12</partnerId><name>anna</name><password>pa55</password>"},
        {"ModifyUser", empty, [&](auto& s) { s.ModifyUser(changedUser); },
         "<userInfo><id>41</id><emailAddress>a@example.com</emailAddress></userInfo>"},
        {"RemoveUser", empty, [&](auto& s) { s.RemoveUser(41); }, "<request><id>41</id></request>"},
        {"GetUserInfoById", ChangeReply("15-0-0", "GetUserInfoByIdResponse", user),
         [&](auto& s) { readUserById = s.GetUserInfoById(41); }, "<request><userId>41</userId></request>"},
        {"ModifyContactPerson", empty, [&](auto& s) { s.ModifyContactPerson(person); },
         "<contactPersonInfo><id>4</id><partnerId>12</partnerId><firstName>Max</firstName></contactPersonInfo>"},
        {"RemoveContactPerson", empty, [&](auto& s) { s.RemoveContactPerson(4); },
         "<request><contactPersonId>4</contactPersonId></request>"},
        {"ModifyContactNote", ChangeReply("", "ModifyContactNoteResponse", ""),
         [&](auto& s) { s.ModifyContactNote(note); },
         "<contactNoteInfo><id>6</id><contactPersonId>4</contactPersonId><typeOfContact>InstantMessenger"
         "</typeOfContact></contactNoteInfo>"},
        {"RemoveContactNote", ChangeReply("", "RemoveContactNoteResponse", ""),
         [&](auto& s) { s.RemoveContactNote(6); }, "<request><contactNoteId>6</contactNoteId></request>"},
        {"GetPartnerUrl", ChangeReply("", "GetPartnerUrlResponse", "<url>https://x/logo</url>"),
         [&](auto& s) { url = s.GetPartnerUrl(12, PartnerUrlType::Logo); },
         "<request><partnerId>12</partnerId><urlType>Logo</urlType></request>"},
        {"SetPartnerUrl", ChangeReply("", "SetPartnerUrlResponse", ""),
         [&](auto& s) { s.SetPartnerUrl(12, PartnerUrlType::SharedQuoteModel, "https://x/q"); },
         "<urlType>SharedQuoteModel</urlType><url>https://x/q</url>"},
        {"GetPartnerPriceCurrency", ChangeReply("", "GetPartnerPriceCurrencyResponse", "<currency>EUR</currency>"),
         [&](auto& s) { currency = s.GetPartnerPriceCurrency(12); },
         "GetPartnerPriceCurrency><request><partnerId>12</partnerId></request>"},
        {"SetPartnerPriceCurrency", ChangeReply("", "SetPartnerPriceCurrencyResponse", ""),
         [&](auto& s) { s.SetPartnerPriceCurrency(12, "CHF"); }, "<currency>CHF</currency>"},
        {"SetEndCustomerPrice", ChangeReply("", "SetEndCustomerPriceResponse", ""),
         [&](auto& s) { s.SetEndCustomerPrice(12, {EndCustomerSize::Regular, 1, 10, 0.75}); },
         "<priceInfo><customerSize>Regular</customerSize><lowThresholdInGb>1</lowThresholdInGb>"
         "<highThresholdInGb>10</highThresholdInGb><pricePerGb>0.75</pricePerGb></priceInfo>"},
        {"SetAdvancedPartnerProperties", ChangeReply("", "SetAdvancedPartnerPropertiesResponse", ""),
         [&](auto& s) {
             // Only RegionId is set, yet the expected fragment has responsibleUserId 0, so this
             // unset field still goes out, unlike the unset optionals of changedUser.
             AdvancedPartnerPropertiesInfo advanced;
             advanced.RegionId = 3;
             s.SetAdvancedPartnerProperties(12, advanced);
         },
         "<advancedPartnerPropertiesInfo><regionId>3</regionId><responsibleUserId>0</responsibleUserId>"},
        {"GetPartnerUsersLoginTimes",
         ChangeReply("15-11-0", "GetPartnerUsersLoginTimesResponse",
                     "<partnerUsersLoginInfo><firstLoginTime>1969-12-31T23:59:59Z</firstLoginTime>"
                     "<lastLoginTime>2023-11-14T22:13:20Z</lastLoginTime></partnerUsersLoginInfo>"),
         [&](auto& s) { logins = s.GetPartnerUsersLoginTimes(12); },
         "GetPartnerUsersLoginTimes><request><partnerId>12</partnerId></request>"},
        {"ModifyNotificationTemplate", empty, [&](auto& s) { s.ModifyNotificationTemplate(welcome); },
         "<notificationTemplate><id>3</id><templateId>2</templateId><name>welcome</name><partnerId>12</partnerId>"
         "<body>SGkh</body></notificationTemplate>"},
        {"RemoveNotificationTemplate", empty, [&](auto& s) { s.RemoveNotificationTemplate(3); },
         "RemoveNotificationTemplate><request><id>3</id></request>"},
        {"GetNotificationTemplate", ChangeReply("", "GetNotificationTemplateResponse", templateBody),
         [&](auto& s) { readTemplate = s.GetNotificationTemplate(3); },
         "GetNotificationTemplate><request><id>3</id></request>"},
        {"GetPartnerNotificationTemplate", ChangeReply("", "GetPartnerNotificationTemplateResponse", templateBody),
         [&](auto& s) { readPartnerTemplate = s.GetPartnerNotificationTemplate(2, 12); },
         "<request><templateId>2</templateId><partnerId>12</partnerId></request>"},
        {"RemoveNotificationRule", empty, [&](auto& s) { s.RemoveNotificationRule(5); },
         "RemoveNotificationRule><request><id>5</id></request>"},
        {"ModifyNotificationRule", empty, [&](auto& s) { s.ModifyNotificationRule(rule); },
         "<rule><id>5</id><name>quota</name>"},
        {"GetNotificationRule",
         ChangeReply("15-0-1", "GetNotificationRuleResponse",
                     "<rule><id>5</id><name>quota</name><entity>Partner</entity><partnerId>12</partnerId>"
                     "<expression>x</expression><predicate>New</predicate><schedule>daily</schedule>"
                     "<transportType>Smtp</transportType><templateId>2</templateId><recipients>r</recipients>"
                     "<enabled>true</enabled><statType xmlns:m=\"urn:zorv-com:cloud:mansvc:15.0.0\">m:Backup"
                     "</statType></rule>"),
         [&](auto& s) { readRule = s.GetNotificationRule(5); }, "GetNotificationRule><request><id>5</id></request>"},
        {"GetPartnersRuleAppliedTo",
         ChangeReply("", "GetPartnersRuleAppliedToResponse",
                     "<partnerSet><partners>7</partners><partners>3</partners><partners>7</partners></partnerSet>"),
         [&](auto& s) { applied = s.GetPartnersRuleAppliedTo(5); }, "<request><ruleId>5</ruleId></request>"},
        {"RemoveNotificationTransport", empty, [&](auto& s) { s.RemoveNotificationTransport(8); },
         "RemoveNotificationTransport><request><id>8</id></request>"},
        {"ModifyNotificationTransport", empty,
         [&](auto& s) { s.ModifyNotificationTransport({8, 12, NotificationTransportType::Smtp, "host=mail"}); },
         "<transport><id>8</id><partnerId>12</partnerId><type>Smtp</type><parameters>host=mail</parameters>"},
        {"GetNotificationTransport", ChangeReply("", "GetNotificationTransportResponse", transport),
         [&](auto& s) { readTransport = s.GetNotificationTransport(8); },
         "GetNotificationTransport><request><id>8</id></request>"},
        {"LookupTransport", ChangeReply("", "LookupTransportResponse", transport),
         [&](auto& s) { lookedUp = s.LookupTransport(12, NotificationTransportType::AmazonSes); },
         "<request><partnerId>12</partnerId><type>AmazonSes</type></request>"},
        {"RegisterEmail", empty, [&](auto& s) { s.RegisterEmail("a@example.com"); },
         "RegisterEmail><request><email>a@example.com</email></request>"},
        {"UnregisterEmail", empty, [&](auto& s) { s.UnregisterEmail("b@example.com"); },
         "UnregisterEmail><request><email>b@example.com</email></request>"},
        {"GetRootPartnerName", ChangeReply("", "GetRootPartnerNameResponse", "<rootPartnerName>Root</rootPartnerName>"),
         [&](auto& s) { rootName = s.GetRootPartnerName(); }, "GetRootPartnerName><request></request>"},
        {"GetPartnerInfo", ChangeReply("16-9-0", "GetPartnerInfoResponse", partner),
         [&](auto& s) { byName = s.GetPartnerInfo("Acme"); }, "<request><name>Acme</name></request>"},
        {"GetPartnerInfoById", ChangeReply("16-9-0", "GetPartnerInfoByIdResponse", partner),
         [&](auto& s) { byId = s.GetPartnerInfoById(12); }, "GetPartnerInfoById><request><id>12</id></request>"},
        {"ModifyPartner", empty, [&](auto& s) { s.ModifyPartner(changedPartner, true); },
         "<externalCode>X-1</externalCode><company><postAddress></postAddress></company><comment/></partnerInfo>"
         "<forceRemoveCustomColumnValuesInOldScope>true</forceRemoveCustomColumnValuesInOldScope>"},
        {"RemovePartner", empty, [&](auto& s) { s.RemovePartner(12); },
         "RemovePartner><request><partnerId>12</partnerId></request>"},
        {"ReportPartnerStatistics",
         ChangeReply("14-0-0", "ReportPartnerStatisticsResponse",
                     "<partnerStatisticsReport><perPartnerStatistics><partnerId>12</partnerId><values>Acme</values>"
                     "<values>12</values></perPartnerStatistics></partnerStatisticsReport>"),
         [&](auto& s) {
             // The two columns go out as the field names "Partner name" and "Partner ID". The
             // times 0 and 1700000000 appear as the query's from and to.
             const std::vector<ReportStatisticsField::Enum> columns = {ReportStatisticsField::PartnerName,
                                                                       ReportStatisticsField::PartnerId};
             auto rows = s.ReportPartnerStatistics({12, 3}, columns, UnixTime::FromSeconds(0),
                                                   UnixTime::FromSeconds(1700000000));
             // One record is reused and copied into report on each Next, until the iterator
             // reports no more rows.
             PartnerStatistics row;
             while (rows->Next(row)) report.push_back(row);
         },
         "<query><partners>12</partners><partners>3</partners><fields>Partner name</fields><fields>Partner ID"
         "</fields><from>1970-01-01T00:00:00Z</from><to>2023-11-14T22:13:20Z</to></query>"},
        {"GetPartnerDetalizationData",
         ChangeReply("15-0-1", "GetPartnerDetalizationDataResponse", "<content>UEsDBA==</content>"),
         [&](auto& s) { detalization = s.GetPartnerDetalizationData(12, UnixTime::FromSeconds(1700000000), true); },
         "<partnerId>12</partnerId><date>2023-11-14T22:13:20Z</date><withDetailedStatistics>true"},
        {"ResetFeaturesRestrictions", ChangeReply("13-5-0", "ResetFeaturesRestrictionsResponse", ""),
         [&](auto& s) { s.ResetFeaturesRestrictions(12); },
         "ResetFeaturesRestrictions><request><partnerId>12</partnerId></request>"},
    };
    // Registering the reply and running the call happen per case, so a failing call is reported
    // with its operation name and error text. The loop then continues to the next case.
    for (const ChangeCase& c : cases) {
        CannedReply(c.operation, c.reply);
        const std::pair<int32_t, std::string> failure =
            testsupport::ErrorCodeAndText<Exception>([&] { c.call(*session); });
        // Code 0 is expected for every case, and the operation name and text are printed beside
        // any other code.
        EXPECT_EQ(0, failure.first) << c.operation << ": " << failure.second;
    }

    // GetUserInfo and GetUserInfoById parse the same user body, so the two results must compare
    // equal.
    EXPECT_EQ(41, readUser.Id.Value());
    EXPECT_EQ(readUser, readUserById);
    EXPECT_EQ("https://x/logo", url);
    EXPECT_EQ("EUR", currency);
    // One partner's login times keep the service's -1.
    EXPECT_EQ(-1, logins.FirstLoginTime.Seconds());
    // The reply's last login time reads back as 1700000000 seconds.
    EXPECT_EQ(1700000000, logins.LastLoginTime.Seconds());
    // The template read from the reply compares equal to welcome, which was built field by field
    // above, so the reply's id, templateId, name, partnerId and body all map onto the same values.
    EXPECT_EQ(welcome, readTemplate);
    EXPECT_EQ(welcome, readPartnerTemplate);
    EXPECT_EQ(NotificationRuleEntity::Partner, readRule.Entity);
    // The reply's statType is the prefixed text "m:Backup", with m declared on that element
    // itself, and it still reads as StatisticsType::Backup.
    EXPECT_EQ(StatisticsType::Backup, readRule.StatType);
    // The reply lists 7, 3, 7, and the result is the set {3, 7}, so duplicates collapse.
    EXPECT_EQ((std::set<int32_t>{3, 7}), applied);
    // LookupTransport was asked for AmazonSes, but its result follows the reply's Smtp type. Both
    // reads equal the value ModifyNotificationTransport sent.
    const NotificationTransport expectedTransport{8, 12, NotificationTransportType::Smtp, "host=mail"};
    EXPECT_EQ(expectedTransport, readTransport);
    EXPECT_EQ(expectedTransport, lookedUp);
    EXPECT_EQ("Root", rootName);
    EXPECT_EQ(12, byName.Id.Value());
    // Both partner reads parse the same body, so the read by name and the read by id must compare
    // equal.
    EXPECT_EQ(byName, byId);
    // One row: partner 12 with its two column values kept as text in request order.
    EXPECT_EQ((std::vector<PartnerStatistics>{{12, {"Acme", "12"}}}), report);
    // Handed on as received, not decoded.
    EXPECT_EQ("UEsDBA==", detalization);

    // Taken once after every case has run, so each fragment is counted across all requests.
    const std::vector<std::string> requests = Requests();
    for (const ChangeCase& c : cases) {
        // Exactly one match is required, which is why some fragments start with the operation
        // name's tail. Without "GetNotificationTemplate>", the fragment for id 3 would also match
        // the RemoveNotificationTemplate request and count 2.
        EXPECT_EQ(1u, CountWith(requests, c.sent)) << c.operation << ": " << c.sent;
    }
}

// Each call here is refused before a request is built, and the test ends by checking that the fake
// recorded nothing.
TEST_F(SoapSessionChangeTest, RefusalsSendNothing) {
    auto session = NewSession(5, 0, PlainUrl());
    // GetPartnersRuleInactiveFor is refused with code 1200 whatever its argument.
    EXPECT_EQ(1200, testsupport::ErrorCodeAndText<Exception>([&] {
                        session->GetPartnersRuleInactiveFor(5);
                    }).first);
    // Both Undefined and Count are refused with 105 even when paired with the valid PartnerId
    // field, so one bad column refuses the whole report.
    for (const ReportStatisticsField::Enum field : {ReportStatisticsField::Undefined, ReportStatisticsField::Count}) {
        EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] {
                           session->ReportPartnerStatistics({12}, {ReportStatisticsField::PartnerId, field},
                                                            UnixTime::FromSeconds(0), UnixTime::FromSeconds(1));
                       }).first)
            << field;
    }
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] {
                       // Count is cast into the enum type to pass a value one past the last real
                       // URL type, which is refused with 105.
                       session->GetPartnerUrl(12, static_cast<PartnerUrlType::Enum>(PartnerUrlType::Count));
                   }).first);
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] {
                       session->LookupTransport(12, NotificationTransportType::Undefined);
                   }).first);
    // None of the four refused calls reached the fake.
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
