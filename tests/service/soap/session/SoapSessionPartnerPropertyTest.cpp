// The partner-property, price, URL, feature and login-time operations, each
// against a canned reply of the fake: the request that went out and the
// records that came back.
#include <gtest/gtest.h>

#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Adds nothing to SoapSessionFixture beyond a suite name of its own.
class SoapSessionPartnerPropertyTest : public SoapSessionFixture {};

// Drains an iterator into a vector, reusing one record and copying it in after each successful
// Next.
template <typename Record>
std::vector<Record> ReadPropertyRecords(std::unique_ptr<IForwardIterator<Record>> iterator) {
    std::vector<Record> records;
    Record record;
    while (iterator->Next(record)) records.push_back(record);
    return records;
}

// A response in the namespace of its version.
std::string PropertyReply(const std::string& version, const std::string& element, const std::string& body) {
    // For "13-2-0", the prefix becomes "mansvc-13-2-0".
    const std::string prefix = "mansvc-" + version;
    std::string dotted = version;
    // Dashes become dots in the namespace URN, so "15-11-0" turns into "15.11.0".
    for (char& c : dotted) c = c == '-' ? '.' : c;
    // The prefix is declared on the element itself, so the body needs no declaration of its own.
    return "<" + prefix + ":" + element + " xmlns:" + prefix + "=\"urn:zorv-com:cloud:mansvc:" + dotted + "\">" +
           body + "</" + prefix + ":" + element + ">";
}

// Runs each partner-property, price, URL, feature, login-time and statistics call once against a
// canned reply, then checks the request fragments.
TEST_F(SoapSessionPartnerPropertyTest, EachOperationOnce) {
    auto session = NewSession(5, 0, PlainUrl());

    CannedReply("EnumeratePartnerUrls", "<mansvc:EnumeratePartnerUrlsResponse><urls><url><urlType>Logo</urlType>"
                                        "<url>https://x/logo.png</url></url></urls>"
                                        "</mansvc:EnumeratePartnerUrlsResponse>");
    EXPECT_EQ((std::vector<PartnerUrlInfo>{{PartnerUrlType::Logo, "https://x/logo.png"}}),
              ReadPropertyRecords(session->EnumeratePartnerUrls(12)));

    CannedReply("EnumerateEndCustomerPrices",
                "<mansvc:EnumerateEndCustomerPricesResponse><prices><endCustomerPrice><customerSize>Medium"
                "</customerSize><lowThresholdInGb>100</lowThresholdInGb><highThresholdInGb>500</highThresholdInGb>"
                "<pricePerGb>0.5</pricePerGb></endCustomerPrice></prices></mansvc:EnumerateEndCustomerPricesResponse>");
    // The fields read back in order as size Medium, a low threshold of 100, a high threshold of
    // 500 and a price per GB of 0.5.
    EXPECT_EQ((std::vector<EndCustomerPriceInfo>{{EndCustomerSize::Medium, 100, 500, 0.5}}),
              ReadPropertyRecords(session->EnumerateEndCustomerPrices(12)));

    CannedReply("GetAdvancedPartnerProperties",
                "<mansvc:GetAdvancedPartnerPropertiesResponse><advancedPartnerPropertiesInfo><regionId>0</regionId>"
                "<responsibleUserId>4</responsibleUserId></advancedPartnerPropertiesInfo>"
                "</mansvc:GetAdvancedPartnerPropertiesResponse>");
    const AdvancedPartnerPropertiesInfo advanced = session->GetAdvancedPartnerProperties(12);
    // A region id of 0 on the wire is still present.
    EXPECT_EQ(0, advanced.RegionId.Value());
    EXPECT_EQ(4, advanced.ResponsibleUserId.Value());

    // The same record body serves both advanced-property enumerations.
    const std::string withIds = "<advancedPartnerProperties><AdvancedPartnerPropertiesInfo><partnerId>12</partnerId>"
                                "<regionId>3</regionId><responsibleUserId>4</responsibleUserId>"
                                "</AdvancedPartnerPropertiesInfo></advancedPartnerProperties>";
    AdvancedPartnerPropertiesInfoWithId expectedWithId;
    expectedWithId.PartnerId = 12;
    expectedWithId.RegionId = 3;
    expectedWithId.ResponsibleUserId = 4;
    CannedReply("EnumerateAdvancedPartnerProperties",
                "<mansvc:EnumerateAdvancedPartnerPropertiesResponse>" + withIds +
                    "</mansvc:EnumerateAdvancedPartnerPropertiesResponse>");
    // The arguments go out as parentPartnerId 1 and fetchRecursively true.
    EXPECT_EQ(std::vector<AdvancedPartnerPropertiesInfoWithId>{expectedWithId},
              ReadPropertyRecords(session->EnumerateAdvancedPartnerPropertiesInfos(1, true)));
    CannedReply("EnumerateAdvancedPartnerPropertiesByPartnerIds",
                PropertyReply("13-2-0", "EnumerateAdvancedPartnerPropertiesByPartnerIdsResponse", withIds));
    // The ids {12, 3} go out as 3 and then 12, not in the order given, as the second fragment
    // shows.
    EXPECT_EQ(std::vector<AdvancedPartnerPropertiesInfoWithId>{expectedWithId},
              ReadPropertyRecords(session->EnumerateAdvancedPartnerPropertiesInfosByPartnerIds({12, 3})));

    CannedReply("EnumerateExternalPartnerProperties",
                PropertyReply("15-11-0", "EnumerateExternalPartnerPropertiesResponse",
                              "<externalPartnerPropertiesArray><externalPartnerProperties><partnerId>9</partnerId>"
                              "<externalPartnerProperty><locCode>L</locCode><partnerProperty><name>n</name>"
                              "<value>v</value></partnerProperty></externalPartnerProperty>"
                              "</externalPartnerProperties></externalPartnerPropertiesArray>"));
    const std::vector<PartnerInfo> external = ReadPropertyRecords(session->EnumerateExternalPartnerProperties({9}));
    ASSERT_EQ(1u, external.size());
    PartnerInfo expectedExternal;
    expectedExternal.Id = 9;
    expectedExternal.ExternalPartnerProperties.LocCode = std::string("L");
    // The partner property pair becomes one map entry under the record's partner id.
    expectedExternal.ExternalPartnerProperties.Properties = PropertyMap{{"n", "v"}};
    EXPECT_EQ(expectedExternal, external[0]);

    CannedReply("EnumeratePartnerFeatures",
                "<mansvc:EnumeratePartnerFeaturesResponse><features><featureInfo><name>Quota</name><type>Number</type>"
                "<units>Gigabytes</units><group>HistoryLimits</group><defaultValue>25</defaultValue></featureInfo>"
                "</features></mansvc:EnumeratePartnerFeaturesResponse>");
    const std::vector<FeatureInfo> features = ReadPropertyRecords(session->EnumerateFeatures(12));
    ASSERT_EQ(1u, features.size());
    // The default value 25 reads back as an int64 Variant.
    EXPECT_EQ(FeatureInfo("Quota", FeatureType::Number, FeatureUnits::Gigabytes, FeatureGroup::HistoryLimits,
                          Variant(int64_t{25})),
              features[0]);

    CannedReply("EnumeratePartnerUsersLoginTimes",
                PropertyReply("16-3-0", "EnumeratePartnerUsersLoginTimesResponse",
                              "<partnerUsersLoginTimesCollection><partnerUsersLoginInfo>"
                              "<firstLoginTime>1969-12-31T23:59:59Z</firstLoginTime>"
                              "<lastLoginTime>2023-11-14T22:13:20Z</lastLoginTime><partnerId>12</partnerId>"
                              "</partnerUsersLoginInfo></partnerUsersLoginTimesCollection>"));
    // The first login time, one second before the epoch, reads back as 0 seconds, and the last one
    // as 1700000000.
    const PartnerUsersLoginInfo expectedLogin{UnixTime::FromSeconds(0), UnixTime::FromSeconds(1700000000), 12};
    EXPECT_EQ(std::vector<PartnerUsersLoginInfo>{expectedLogin},
              ReadPropertyRecords(session->EnumeratePartnerUsersLoginTimes({})));

    CannedReply("EnumeratePartnerRangeAggregatedStatisticsHistory",
                PropertyReply("14-0-0", "EnumeratePartnerRangeAggregatedStatisticsHistoryResponse",
                              "<partnerRangeAggregatedStatistics><partnerRangeAggregatedStatistics><partnerId>12"
                              "</partnerId><aggregateId>4</aggregateId><timeSeriesPoint><timestamp>"
                              "2023-11-14T22:13:20Z</timestamp><dataPoint>5000000000</dataPoint></timeSeriesPoint>"
                              "</partnerRangeAggregatedStatistics></partnerRangeAggregatedStatistics>"));
    // The partners and aggregates are deliberately out of ascending order.
    PartnerRangeAggregatedStatisticsHistoryQuery query;
    query.Partners = {12, 3};
    query.From = UnixTime::FromSeconds(0);
    query.To = UnixTime::FromSeconds(1700000000);
    query.Aggregates = {4, 1};
    const AggregatedStatisticsHistoryInfoPerPartner expectedPoint{
        12, 4, {UnixTime::FromSeconds(1700000000), 5000000000}};
    EXPECT_EQ(std::vector<AggregatedStatisticsHistoryInfoPerPartner>{expectedPoint},
              ReadPropertyRecords(session->EnumeratePartnerRangeAggregatedStatisticsHistory(query)));

    // A From of 0 goes out as the epoch, and the ids keep the order of the query.
    const std::vector<std::string> requests = Requests();
    for (const std::string& expected : {
             std::string("<request><parentPartnerId>1</parentPartnerId><fetchRecursively>true</fetchRecursively>"),
             std::string("<request><partnerIds>3</partnerIds><partnerIds>12</partnerIds></request>"),
             std::string("<mansvc-17-5-0:EnumeratePartnerFeatures><request><partnerId>12</partnerId>"),
             std::string("<mansvc-17-5-0:EnumeratePartnerUsersLoginTimes><request></request>"),
             // The query keeps the caller's order.
             std::string("<partners>12</partners><partners>3</partners><from>1970-01-01T00:00:00Z</from>"
                         "<to>2023-11-14T22:13:20Z</to><aggregates>4</aggregates><aggregates>1</aggregates>"),
         }) {
        // The fragment is printed if it is not found exactly once.
        EXPECT_EQ(1u, CountWith(requests, expected)) << expected;
    }
}

// Unsupported property calls fail with 1200 and send nothing.
TEST_F(SoapSessionPartnerPropertyTest, RefusalsSendNothing) {
    auto session = NewSession(5, 0, PlainUrl());
    // The error text is the qualified name of the refused operation.
    EXPECT_EQ(
        (std::pair<int32_t, std::string>{1200, "SoapManagementServiceSession::EnumeratePartnerProperties"}),
        testsupport::ErrorCodeAndText<Exception>([&] { session->EnumeratePartnerProperties(); }));
    EXPECT_EQ(1200, testsupport::ErrorCodeAndText<Exception>([&] {
                        session->EnumerateInheritedExternalPartnerProperties(3);
                    }).first);
    EXPECT_TRUE(Requests().empty());
}

}  // namespace
