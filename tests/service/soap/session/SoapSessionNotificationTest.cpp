// The notification template, rule and transport operations, each against a
// canned reply of the fake: the request that went out and the records that
// came back.
#include <gtest/gtest.h>

#include <system_error>

#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Adds nothing to SoapSessionFixture beyond a suite name of its own.
class SoapSessionNotificationTest : public SoapSessionFixture {};

// Drains an iterator into a vector, reusing one record and copying it in after each successful
// Next.
template <typename Record>
std::vector<Record> ReadNotificationRecords(std::unique_ptr<IForwardIterator<Record>> iterator) {
    std::vector<Record> records;
    Record record;
    while (iterator->Next(record)) records.push_back(record);
    return records;
}

// Builds a fully named rule with Id 0, no revision, no flags and an undefined statistics type, so
// the test can show what the add request sends for those unset members.
NotificationRule NotificationTestRule() {
    NotificationRule rule;
    rule.Id = 0;
    rule.Name = OptionalNonEmptyString("quota");
    rule.Entity = NotificationRuleEntity::Account;
    rule.PartnerId = 12;
    rule.Expression = OptionalNonEmptyString("UsedStorage > 10");
    rule.Predicate = NotificationRulePredicate::True;
    rule.Schedule = OptionalNonEmptyString("daily");
    rule.TransportType = NotificationTransportType::Smtp;
    rule.TemplateId = 2;
    rule.Recipients = OptionalNonEmptyString("ops@example.com");
    rule.Revision.Reset();
    rule.Flags.Reset();
    rule.StatType = StatisticsType::Undefined;
    return rule;
}

// This is the record part of the rules reply. The flag and statType values carry versioned
// prefixes that the enclosing reply must declare. The greater-than sign in the expression is
// escaped as an XML entity.
const char kNotificationRules[] =
    "<rules><notificationRules><id>5</id><name>quota</name><entity>Account</entity><partnerId>12</partnerId>"
    "<expression>UsedStorage &gt; 10</expression><predicate>True</predicate><schedule>daily</schedule>"
    "<transportType>Smtp</transportType><templateId>2</templateId><recipients>ops@example.com</recipients>"
    "<enabled>false</enabled><flags><string>mansvc-14-1-0:RuleFlags-EventBased</string></flags><revision>9</revision>"
    "<statType>mansvc-15-0-0:Restore</statType></notificationRules></rules>";

// Runs each template, rule and transport operation once against a canned reply, then checks the
// fragments each request must contain once.
TEST_F(SoapSessionNotificationTest, EachOperationOnce) {
    auto session = NewSession(5, 0, PlainUrl());
    CannedReply("AddNotificationTemplate",
                "<mansvc:AddNotificationTemplateResponse><id>3</id></mansvc:AddNotificationTemplateResponse>");
    NotificationTemplate welcome;
    welcome.TemplateId = 2;
    welcome.PartnerId = 12;
    welcome.Name = OptionalNonEmptyString("welcome");
    welcome.Body = OptionalNonEmptyString("Hello <b>you</b>");
    // The returned id is the one in the reply, not TemplateId.
    EXPECT_EQ(3, session->AddNotificationTemplate(welcome));

    CannedReply("EnumerateTemplates",
                "<mansvc:EnumerateTemplatesResponse><notificationTemplates><notificationTemplates><id>3</id>"
                "<templateId>2</templateId><name>welcome</name><partnerId>12</partnerId>"
                "<body>SGVsbG8gPGI+eW91PC9iPg==</body></notificationTemplates><notificationTemplates><id>4</id>"
                "<templateId>2</templateId><name>plain</name><partnerId>12</partnerId><body>as is</body>"
                "</notificationTemplates></notificationTemplates></mansvc:EnumerateTemplatesResponse>");
    // true goes out as partnerOnly.
    const std::vector<NotificationTemplate> templates = ReadNotificationRecords(session->EnumerateTemplates(12, true));
    ASSERT_EQ(2u, templates.size());
    // Only Id differs from what was added, so the first record must otherwise equal welcome, body
    // included.
    welcome.Id = 3;
    EXPECT_EQ(welcome, templates[0]);
    // The second record's body is kept just as the reply gives it.
    EXPECT_TRUE(templates[1].Body == std::string("as is"));

    CannedReply("AddNotificationRule",
                "<mansvc:AddNotificationRuleResponse><id>5</id></mansvc:AddNotificationRuleResponse>");
    EXPECT_EQ(5, session->AddNotificationRule(NotificationTestRule()));

    CannedReply("EnableNotificationRule", "<mansvc:EmptyResponse/>");
    // The arguments go out in order as id 7, partnerId 3 and enable false.
    session->EnableNotificationRule(7, 3, false);

    // These members are what the reply sets beyond the added rule: disabled, EventBased, revision
    // 9 and Restore.
    NotificationRule expectedRule = NotificationTestRule();
    expectedRule.Id = 5;
    expectedRule.Enabled = false;
    expectedRule.Flags = RuleFlagSet().Set(RuleFlags::EventBased);
    expectedRule.Revision = 9;
    expectedRule.StatType = StatisticsType::Restore;
    // The reply declares the versioned namespaces that the flag and statType prefixes in
    // kNotificationRules refer to.
    const std::string rules = std::string("<mansvc-15-0-1:EnumerateNotificationRulesResponse xmlns:mansvc-15-0-1="
                                          "\"urn:zorv-com:cloud:mansvc:15.0.1\" "
                                          "xmlns:mansvc-14-1-0=\"urn:zorv-com:cloud:mansvc:14.1.0\" "
                                          "xmlns:mansvc-15-0-0=\"urn:zorv-com:cloud:mansvc:15.0.0\">") +
                              kNotificationRules + "</mansvc-15-0-1:EnumerateNotificationRulesResponse>";
    CannedReply("EnumerateNotificationRules", rules);
    EXPECT_EQ(std::vector<NotificationRule>{expectedRule},
              ReadNotificationRecords(session->EnumerateNotificationRules(12)));
    // The reply for the active rules reuses the same body, and the request goes out empty in its
    // own versioned namespace.
    CannedReply("EnumerateActiveNotificationRules", rules);
    EXPECT_EQ(std::vector<NotificationRule>{expectedRule},
              ReadNotificationRecords(session->EnumerateAllActiveNotificationRules()));

    CannedReply("AddNotificationTransport",
                "<mansvc:AddNotificationTransportResponse><id>8</id></mansvc:AddNotificationTransportResponse>");
    // The transport is added with id 0, and the reply supplies 8.
    const NotificationTransport transport{0, 12, NotificationTransportType::AmazonSes, "region=eu"};
    EXPECT_EQ(8, session->AddNotificationTransport(transport));
    const std::string transports =
        "<transports><notificationTransports><id>8</id><partnerId>12</partnerId><type>AmazonSes</type>"
        "<parameters>region=eu</parameters></notificationTransports></transports>";
    const NotificationTransport expectedTransport{8, 12, NotificationTransportType::AmazonSes, "region=eu"};
    CannedReply("EnumerateNotificationTransports", "<mansvc:EnumerateNotificationTransportsResponse>" + transports +
                                                       "</mansvc:EnumerateNotificationTransportsResponse>");
    EXPECT_EQ(std::vector<NotificationTransport>{expectedTransport},
              ReadNotificationRecords(session->EnumerateNotificationTransports(12)));
    // Both transport enumerations read the same record list.
    CannedReply("EnumerateAllNotificationTransports", "<mansvc:EnumerateAllNotificationTransportsResponse>" +
                                                          transports +
                                                          "</mansvc:EnumerateAllNotificationTransportsResponse>");
    EXPECT_EQ(std::vector<NotificationTransport>{expectedTransport},
              ReadNotificationRecords(session->EnumerateAllNotificationTransports()));

    // The expected fragments include the template body, the template query, the rule add, the
    // enable call, the active-rule query and the transport add.
    const std::vector<std::string> requests = Requests();
    for (const std::string& expected : {
             std::string("<body>SGVsbG8gPGI+eW91PC9iPg==</body>"),
             std::string("<request><partnerId>12</partnerId><partnerOnly>true</partnerOnly></request>"),
             // Statistics type 0 goes out as Backup; no flags, no revision.
             std::string("<recipients>ops@example.com</recipients><enabled>true</enabled>"
                         "<statType>mansvc-15-0-0:Backup</statType>"),
             std::string("<request><id>7</id><partnerId>3</partnerId><enable>false</enable></request>"),
             std::string("<mansvc-17-5-0:EnumerateActiveNotificationRules><request></request>"),
             std::string("<transport><id>0</id><partnerId>12</partnerId><type>AmazonSes</type>"
                         "<parameters>region=eu</parameters></transport>"),
         }) {
        // The fragment is printed if it is not found exactly once.
        EXPECT_EQ(1u, CountWith(requests, expected)) << expected;
    }
}

// Refused and invalid calls fail before sending anything.
TEST_F(SoapSessionNotificationTest, RefusalsSendNothing) {
    auto session = NewSession(5, 0, PlainUrl());
    // The 1200 error text is the qualified name of the refused operation.
    EXPECT_EQ((std::pair<int32_t, std::string>{
                  1200, "SoapManagementServiceSession::EnumerateAllNotificationRules"}),
              testsupport::ErrorCodeAndText<Exception>([&] { session->EnumerateAllNotificationRules(); }));
    EXPECT_EQ(1200, testsupport::ErrorCodeAndText<Exception>([&] {
                        session->EnumerateAllInactiveNotificationRules();
                    }).first);
    // A rule without a name throws a system error.
    NotificationRule unnamed = NotificationTestRule();
    unnamed.Name = OptionalNonEmptyString();
    EXPECT_THROW(session->AddNotificationRule(unnamed), std::system_error);
    // A template with a name but no body is also refused.
    NotificationTemplate bodiless;
    bodiless.Name = OptionalNonEmptyString("x");
    EXPECT_THROW(session->AddNotificationTemplate(bodiless), std::system_error);
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
