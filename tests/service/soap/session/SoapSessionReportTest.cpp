// Account statistics reports and the server version, each once against a
// canned reply of the fake.
#include <gtest/gtest.h>

#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Adds nothing to SoapSessionFixture; it only gives these report tests their own suite name.
class SoapSessionReportTest : public SoapSessionFixture {};

TEST_F(SoapSessionReportTest, ReportsPerPartner) {
    auto session = NewSession(5, 0, PlainUrl());
    // "bmFtZSxzaXpl" is Base64 of "name,size"; the second report is no Base64 and stays as received.
    CannedReply("EnumerateAccountStatisticsReports",
                "<mansvc-13-5-0:EnumerateAccountStatisticsReportsResponse xmlns:mansvc-13-5-0="
                "\"urn:zorv-com:cloud:mansvc:13.5.0\"><partnerReports>"
                "<partnerAccountStatisticsReportPair><partner><id>12</id><name>Acme</name><level>Reseller</level>"
                "<flags><string>HasCustomBranding</string></flags><greatPlainsId>77</greatPlainsId>"
                "<company><postAddress/></company></partner>"
                "<report><format>Csv</format><content>bmFtZSxzaXpl</content></report>"
                "</partnerAccountStatisticsReportPair>"
                "<partnerAccountStatisticsReportPair><partner><id>13</id><company><postAddress/></company></partner>"
                "<report><format>Html</format><content>&lt;p&gt;</content></report>"
                "</partnerAccountStatisticsReportPair>"
                "</partnerReports></mansvc-13-5-0:EnumerateAccountStatisticsReportsResponse>");
    // Only the partner id is set, and it appears inside the query element of the request.
    AccountStatisticsQuery query;
    query.PartnerId = 12;
    // The returned iterator yields one pair per partnerAccountStatisticsReportPair, in reply
    // order.
    auto reports = session->EnumerateReports(query, AccountStatisticsReportFormat::Csv,
                                             AccountStatisticsReportGranularity::SingleReportPerPartner,
                                             UnixTime::FromSeconds(1700000000),
                                             AccountStatisticsReportSizeFormat::InBytes);
    PartnerAccountStatisticsReportPair pair;
    ASSERT_TRUE(reports->Next(pair));
    EXPECT_EQ(12, pair.Partner.Id.Value());
    EXPECT_EQ(PartnerLevel::Reseller, pair.Partner.Level.Value());
    EXPECT_TRUE(pair.Partner.Flags.Value().Test(PartnerFlag::HasCustomBranding));
    // The 77 from the reply lands under ExternalPartnerProperties, not at the partner's top level.
    EXPECT_EQ(77, pair.Partner.ExternalPartnerProperties.GreatPlainsId.Value());
    EXPECT_EQ((AccountStatisticsReportInfo{AccountStatisticsReportFormat::Csv, "name,size"}), pair.Report);
    ASSERT_TRUE(reports->Next(pair));
    EXPECT_EQ(13, pair.Partner.Id.Value());
    // The Html content arrives XML-escaped as &lt;p&gt;, and reading the reply unescapes it to
    // <p>.
    EXPECT_EQ((AccountStatisticsReportInfo{AccountStatisticsReportFormat::Html, "<p>"}), pair.Report);
    // A third Next returns false once both pairs have been read.
    EXPECT_FALSE(reports->Next(pair));

    // Values the wire does not know are refused before sending.
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] {
                       // The granularity, timestamp and size format are all valid here, so only
                       // the Undefined format can be the cause of the refusal.
                       session->EnumerateReports(query, AccountStatisticsReportFormat::Undefined,
                                                 AccountStatisticsReportGranularity::AllReportsTogether,
                                                 UnixTime::FromSeconds(0),
                                                 AccountStatisticsReportSizeFormat::InBytes);
                   }).first);

    CannedReply("GetServerInfo", "<mansvc:GetServerInfoResponse><serverInfo><version>21.4.0.123</version>"
                                 "</serverInfo></mansvc:GetServerInfoResponse>");
    // The version string is returned exactly as the reply gives it.
    EXPECT_EQ("21.4.0.123", session->GetServerInfo());

    const std::vector<std::string> requests = Requests();
    // The request puts format, granularity, timestamp and size format before the query, with
    // 1700000000 written as 2023-11-14T22:13:20Z.
    EXPECT_EQ(1u, CountWith(requests, "EnumerateAccountStatisticsReports><request><format>Csv</format>"
                                      "<granularity>SingleReportPerPartner</granularity>"
                                      "<timestamp>2023-11-14T22:13:20Z</timestamp><sizeFormat>InBytes</sizeFormat>"
                                      "<query><partnerId>12</partnerId>"));
    // There is only one such request in all, so the refused call above sent nothing.
    EXPECT_EQ(1u, CountWith(requests, "EnumerateAccountStatisticsReports>"));
    // GetServerInfo sends an empty request element.
    EXPECT_EQ(1u, CountWith(requests, "GetServerInfo><request></request>"));
}

}  // namespace
