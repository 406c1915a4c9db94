// Enumerations whose texts are qualified names, and flag lists: read from
// canned replies, and written back by the client.
#include <gtest/gtest.h>

#include "soapManagementServiceProxy.h"
#include "tests/service/soap/SoapWire.h"

namespace {

// A notification rule reply whose flags and statistics type are given.
std::string EnumerationTestRule(const std::string& flags, const std::string& statType,
                                const std::string& declarations = "") {
    // Builds a rule reply whose other members are fixed. Only the flags content, the statType text
    // and any extra xmlns declarations vary. The declarations go inside the response's opening
    // tag, so prefixes bound there apply to the whole rule.
    return "<mansvc-15-0-1:GetNotificationRuleResponse" + declarations +
           "><rule><id>1</id><name>n</name><entity>PartnerWithAccounts</entity><partnerId>12</partnerId>"
           "<expression>e</expression><predicate>TrueToFalse</predicate><schedule>s</schedule>"
           "<transportType>Smtp</transportType><templateId>3</templateId><recipients>r</recipients>"
           "<enabled>true</enabled><flags>" +
           flags + "</flags><statType>" + statType + "</statType></rule></mansvc-15-0-1:GetNotificationRuleResponse>";
}

// m_proxy is declared before m_wire, so its soap context exists when the wire attaches to it. Each
// call then reads the canned reply instead of the network.
class EnumerationTest : public ::testing::Test {
protected:
    EnumerationTest() : m_wire(m_proxy.soap) {}

    // Queues the body as the next reply and sends an empty request. It returns the gSOAP status,
    // and the parsed rule lands in m_rule, which the next call overwrites.
    int GetRule(const std::string& body) {
        m_wire.ReplyWith(ManagementReply(body));
        mansvc__GetNotificationRuleRequest request;
        return m_proxy.GetNotificationRule(&request, m_rule);
    }

    ManagementServiceProxy m_proxy{"http://management.test/manserv"};
    SoapWire m_wire;
    mansvc_15_0_1__GetNotificationRuleResponse m_rule;
};

// The reply's texts carry version prefixes, and each enumeration must resolve to the value of its
// own namespace. The entity member, which has no prefix, is checked too.
TEST_F(EnumerationTest, QualifiedTextsMatchByNamespaceNotByPrefix) {
    ASSERT_EQ(SOAP_OK, GetRule(EnumerationTestRule("<string>mansvc-14-1-0:RuleFlags-EventBased</string>",
                                                    "mansvc-15-0-0:Backup")));
    ASSERT_NE(nullptr, m_rule.rule.flags);
    EXPECT_EQ(std::set<mansvc_14_1_0__RuleFlags>{mansvc_14_1_0__RuleFlags_EventBased}, m_rule.rule.flags->string);
    EXPECT_EQ(mansvc_15_0_0__Backup, m_rule.rule.statType);
    EXPECT_EQ(mansvc_15_0_1__NotificationRuleEntity__PartnerWithAccounts, m_rule.rule.entity);

    // Any prefix bound to the enumeration's namespace will do.
    ASSERT_EQ(SOAP_OK, GetRule(EnumerationTestRule("<string>r:RuleFlags-SelectedForRegistration</string>",
                                                    "s:Restore",
                                                    " xmlns:r=\"urn:zorv-com:cloud:mansvc:14.1.0\""
                                                    " xmlns:s=\"urn:zorv-com:cloud:mansvc:15.0.0\"")));
    EXPECT_EQ(std::set<mansvc_14_1_0__RuleFlags>{mansvc_14_1_0__RuleFlags_SelectedForRegistration},
              m_rule.rule.flags->string);
    EXPECT_EQ(mansvc_15_0_0__Restore, m_rule.rule.statType);

    // The same local part in another version's namespace is no value.
    EXPECT_EQ(SOAP_TYPE, GetRule(EnumerationTestRule("<string>mansvc-13-2-0:RuleFlags-EventBased</string>",
                                                      "mansvc-15-0-0:Backup")));
    // Empty flags with an unprefixed statType also fail with SOAP_TYPE.
    EXPECT_EQ(SOAP_TYPE, GetRule(EnumerationTestRule("", "Backup")));
}

// The reply lists Trial twice and before Managed. The decoded std::set holds each flag once,
// ordered by enum value, whatever the order in the text.
TEST_F(EnumerationTest, FlagListsHoldEachValueOnceInNumericOrder) {
    m_wire.ReplyWith(ManagementReply(
        "<mansvc-16-7-1:EnumerateAccountStatisticsResponse><accountStatistics><accountStatisticsInfo>"
        "<flags><string>Trial</string><string>Managed</string><string>Trial</string></flags>"
        "<accountStatisticsInfoItem/></accountStatisticsInfo></accountStatistics>"
        "<totalStatistics><totalStatisticsInfoItem/></totalStatistics>"
        "</mansvc-16-7-1:EnumerateAccountStatisticsResponse>"));
    mansvc_15_0_0__EnumerateAccountStatisticsRequest request;
    mansvc_16_7_1__EnumerateAccountStatisticsResponse response;
    ASSERT_EQ(SOAP_OK, m_proxy.EnumerateAccountStatistics(&request, response));
    ASSERT_EQ(1u, response.accountStatistics.accountStatisticsInfo.size());
    // flags is a pointer because the member is optional, so it is checked for null before it is
    // used.
    const mansvc_16_7_1__ArrayOfAccountFlags* flags = response.accountStatistics.accountStatisticsInfo[0].flags;
    ASSERT_NE(nullptr, flags);
    EXPECT_EQ((std::set<mansvc_16_7_1__AccountFlag>{mansvc_16_7_1__AccountFlag__Managed,
                                                    mansvc_16_7_1__AccountFlag__Trial}),
              flags->string);
}

// A value that has a row in the enumeration's table is written as its text. A value with no row is
// written as its decimal number, and the request still succeeds.
TEST_F(EnumerationTest, WritesTextsAndNumbersOutsideTheTableAsDecimals) {
    m_wire.ReplyWith(ManagementReply(
        "<mansvc:ChangePartnerStateResponse><newPartnerState>InTrial</newPartnerState>"
        "</mansvc:ChangePartnerStateResponse>"));
    mansvc__ChangePartnerStateRequest request;
    request.partnerId = 12;
    request.action = mansvc__PartnerAction__ApproveForTrial;
    mansvc__ChangePartnerStateResponse response;
    ASSERT_EQ(SOAP_OK, m_proxy.ChangePartnerState(&request, response));
    EXPECT_NE(std::string::npos, m_wire.SentBody().find("<action>ApproveForTrial</action>"));

    // Clearing the sent bytes leaves SentBody holding only the second request. A fresh reply is
    // queued for the second call.
    m_wire.ClearSent();
    m_wire.ReplyWith(ManagementReply(
        "<mansvc:ChangePartnerStateResponse><newPartnerState>InTrial</newPartnerState>"
        "</mansvc:ChangePartnerStateResponse>"));
    request.action = static_cast<mansvc__PartnerAction>(7);  // within the type's range, in no row
    ASSERT_EQ(SOAP_OK, m_proxy.ChangePartnerState(&request, response));
    EXPECT_NE(std::string::npos, m_wire.SentBody().find("<action>7</action>"));
}

}  // namespace
