// Statistics columns, history aggregates and trial indicators, each
// operation once against a canned reply of the fake.
#include <gtest/gtest.h>

#include <cstring>

#include "service/soap/SoapStatisticsHistoryConverters.h"
#include "tests/service/soap/session/SoapSessionTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

// Adds two helpers: one wraps reply bodies in a versioned namespace, and one drains a point
// iterator.
class SoapSessionHistoryTest : public SoapSessionFixture {
protected:
    // Wraps the body in an element with prefix mansvc-<version>. It declares that prefix with a
    // namespace URI ending in the dotted version, so "14-0-0" gives prefix mansvc-14-0-0 and a URI
    // ending in 14.0.0.
    static std::string Versioned(const std::string& version, const std::string& element, const std::string& body) {
        std::string dotted = version;
        for (char& c : dotted) c = c == '-' ? '.' : c;
        const std::string name = "mansvc-" + version + ":" + element;
        return "<" + name + " xmlns:mansvc-" + version + "=\"urn:zorv-com:cloud:mansvc:" + dotted + "\">" + body +
               "</" + name + ">";
    }

    // Calls Next until it returns false, copying each point. An empty series gives an empty
    // vector.
    static std::vector<TimeSeriesPoint> ReadAll(IForwardIterator<TimeSeriesPoint>& points) {
        std::vector<TimeSeriesPoint> all;
        TimeSeriesPoint point;
        while (points.Next(point)) all.push_back(point);
        return all;
    }
};

TEST_F(SoapSessionHistoryTest, ColumnsAndDescriptors) {
    auto session = NewSession(5, 0, PlainUrl());
    CannedReply("EnumerateColumns", "<mansvc:EnumerateColumnsResponse><columns><column><shortName>I1</shortName>"
                                    "<name>Device</name><valueType>String</valueType></column><column>"
                                    "<shortName>I2</shortName><name>Count</name><valueType>Count</valueType>"
                                    "</column></columns></mansvc:EnumerateColumnsResponse>");
    // Columns are converted as Next is called. The first (String) converts, and the second fails
    // only when it is reached.
    auto columns = session->EnumerateColumns(12);
    ColumnInfo column;
    ASSERT_TRUE(columns->Next(column));
    EXPECT_EQ("I1", column.ShortName);
    EXPECT_EQ("Device", column.Name);
    EXPECT_EQ(StatisticsFieldType::String, column.ValueType);
    // The wire's Count is no value type of ours.
    EXPECT_EQ(105, testsupport::ErrorCodeAndText<Exception>([&] { columns->Next(column); }).first);

    // This reply uses the 14.0.0 namespace, which the session's parser must accept for this
    // operation.
    CannedReply("EnumerateStatisticsHistoryAggregateDescriptors",
                Versioned("14-0-0", "EnumerateStatisticsHistoryAggregateDescriptorsResponse",
                          "<descriptors><elements><id>3</id><entity>Partner</entity><name>Used</name><unit>GB</unit>"
                          "<category>Storage</category><expression>sum(I14)</expression><filter></filter>"
                          "<timestamp>2023-11-14T22:13:20Z</timestamp></elements></descriptors>"));
    StatisticsAggregateDescriptor descriptor;
    ASSERT_TRUE(session->EnumerateStatisticsHistoryAggregateDescriptors()->Next(descriptor));
    // The entity Partner becomes 1, the empty filter stays "", and 2023-11-14T22:13:20Z becomes
    // 1700000000 seconds.
    EXPECT_EQ((StatisticsAggregateDescriptor{3, 1, "Used", "GB", "Storage", "sum(I14)", "",
                                             UnixTime::FromSeconds(1700000000)}),
              descriptor);

    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(1u, CountWith(requests, "EnumerateColumns><request><partnerId>12</partnerId></request>"));
    EXPECT_EQ(1u, CountWith(requests, "EnumerateStatisticsHistoryAggregateDescriptors><request></request>"));
}

TEST_F(SoapSessionHistoryTest, AggregatedHistoryAndItsSeries) {
    auto session = NewSession(5, 0, PlainUrl());
    const auto point = [](const char* time, int value) {
        return std::string("<points><timestamp>") + time + "</timestamp><dataPoint>" + std::to_string(value) +
               "</dataPoint></points>";
    };
    // Aggregate 7 comes twice, the first time with points 10 and 11 and the second with 99.
    // Aggregate 3 has an empty series.
    CannedReply("EnumerateAggregatedStatisticsHistory",
                "<mansvc:EnumerateAggregatedStatisticsHistoryResponse>"
                "<aggregatedStatistics><aggregateId>7</aggregateId><series>" +
                    point("2023-11-14T22:13:20Z", 10) + point("2023-11-14T22:13:21Z", 11) +
                    "</series></aggregatedStatistics>"
                    "<aggregatedStatistics><aggregateId>3</aggregateId><series></series></aggregatedStatistics>"
                    "<aggregatedStatistics><aggregateId>7</aggregateId><series>" +
                    point("2023-11-14T22:13:22Z", 99) +
                    "</series></aggregatedStatistics></mansvc:EnumerateAggregatedStatisticsHistoryResponse>");
    AggregatedStatisticsHistoryQuery query;
    query.PartnerId = 12;
    query.From = UnixTime::FromSeconds(1600000000);
    query.To = UnixTime::FromSeconds(1700000000);
    // Sent in the caller's order, 7 then 3, as the request check below shows.
    query.Aggregates = {7, 3};
    std::unique_ptr<IAggregatedStatisticsHistory> history = session->EnumerateAggregatedStatisticsHistory(query);
    // The session is gone before the result is read, so the result cannot depend on it.
    session.reset();  // the result owns what it needs

    // Ids come back ascending and each only once, although 7 occurs twice in the reply.
    EXPECT_EQ((std::vector<int32_t>{3, 7}), history->GetAggregateIds());
    // Taken before the history is released. For id 7 it yields the first block only, 10 and 11,
    // and never the later 99.
    auto series = history->EnumerateSeries(7);
    EXPECT_TRUE(ReadAll(*history->EnumerateSeries(3)).empty());
    // An id the reply never named gives code 105, with a text naming the operation and the id.
    const auto failure = testsupport::ErrorCodeAndText<Exception>([&] { history->EnumerateSeries(42); });
    EXPECT_EQ(105, failure.first);
    EXPECT_EQ("EnumerateAggregatedStatisticsHistory: Invalid aggregateId #42", failure.second);
    // The first series of the id, read after the result is gone: it holds its own points.
    history.reset();
    // 22:13:20 and 22:13:21 give 1700000000 and 1700000001 seconds.
    EXPECT_EQ((std::vector<TimeSeriesPoint>{{UnixTime::FromSeconds(1700000000), 10},
                                            {UnixTime::FromSeconds(1700000001), 11}}),
              ReadAll(*series));

    const std::vector<std::string> requests = Requests();
    // From and To go out as UTC text: 1600000000 is 2020-09-13T12:26:40Z, and 1700000000 is
    // 2023-11-14T22:13:20Z.
    EXPECT_EQ(1u, CountWith(requests, "<query><partnerId>12</partnerId><from>2020-09-13T12:26:40Z</from>"
                                      "<to>2023-11-14T22:13:20Z</to><aggregates>7</aggregates>"
                                      "<aggregates>3</aggregates></query>"));
}

TEST_F(SoapSessionHistoryTest, RecentHistoryAndTrialIndicators) {
    auto session = NewSession(5, 0, PlainUrl());
    CannedReply("EnumerateRecentAggregatedStatisticsHistory",
                Versioned("13-2-0", "EnumerateRecentAggregatedStatisticsHistoryResponse",
                          "<recentAggregatedStatistics><recentAggregatedStatistic><partnerId>12</partnerId>"
                          "<aggregateId>7</aggregateId><timeSeriesPoint><timestamp>2023-11-14T22:13:20Z</timestamp>"
                          "<dataPoint>5</dataPoint></timeSeriesPoint></recentAggregatedStatistic>"
                          "</recentAggregatedStatistics>"));
    RecentAggregatedStatisticsHistoryInfo recent;
    // Partners 12 and 13 and aggregate 7; the query below shows them sent in this order.
    ASSERT_TRUE(session->EnumerateRecentAggregatedStatisticsHistory({{12, 13}, {7}})->Next(recent));
    EXPECT_EQ((RecentAggregatedStatisticsHistoryInfo{12, 7, UnixTime::FromSeconds(1700000000), 5}), recent);

    CannedReply("EnumerateTrialActivityIndicators",
                Versioned("13-2-0", "EnumerateTrialActivityIndicatorsResponse",
                          "<trialActivityIndicators><trialActivityIndicators><partnerId>12</partnerId>"
                          "<firstClientInstallDate>2023-11-14T22:13:20Z</firstClientInstallDate>"
                          "<secondClientInstallDate>1969-12-31T23:59:59Z</secondClientInstallDate>"
                          "<lastClientInstallDate>1969-12-31T23:59:59Z</lastClientInstallDate>"
                          "<maxServers>2</maxServers><maxWorkstations>3</maxWorkstations><maxClients>5</maxClients>"
                          "<maxUsedStorageInMb>10</maxUsedStorageInMb><maxSelectedSizeInMb>1</maxSelectedSizeInMb>"
                          "</trialActivityIndicators></trialActivityIndicators>"));
    TrialActivityIndicators trial;
    // Partners given as 13, 12 and sent that way, not sorted.
    ASSERT_TRUE(session->EnumerateTrialActivityIndicators({13, 12})->Next(trial));
    // Dates one second before the epoch come back as time 0. Sizes in megabytes are multiplied by
    // 1048576, so 10 gives 10485760.0 and 1 gives 1048576.0.
    EXPECT_EQ((TrialActivityIndicators{12, UnixTime::FromSeconds(1700000000), UnixTime::FromSeconds(0),
                                       UnixTime::FromSeconds(0), 2, 3, 5, 10485760.0, 1048576.0}),
              trial);

    const std::vector<std::string> requests = Requests();
    EXPECT_EQ(1u, CountWith(requests, "<query><partners>12</partners><partners>13</partners>"
                                      "<aggregates>7</aggregates></query>"));
    // The partners in the caller's order.
    EXPECT_EQ(1u, CountWith(requests, "<query><partners>13</partners><partners>12</partners></query>"));
}

// Enumeration values are written straight into wire records, so no converter sees a checked value.
TEST(SoapStatisticsHistoryConverterTest, OutOfRangeEnumerationsAreRefused) {
    for (const int value : {-1, 0, 1, 8, 9}) {
        SCOPED_TRACE(value);
        mansvc__ColumnInfo column;
        // The int's bytes are copied into the enum field, letting values outside the enumeration
        // be stored.
        std::memcpy(&column.valueType, &value, sizeof value);
        // Column value types are accepted from 1 to 8 only; everything else gives 105.
        EXPECT_EQ(value >= 1 && value <= 8 ? 0 : 105,
                  testsupport::ErrorCodeAndText<Exception>([&] { ColumnInfoFromSoap(column); }).first);
        mansvc_14_0_0__StatisticsAggregateDescriptor descriptor;
        std::memcpy(&descriptor.entity, &value, sizeof value);
        // An aggregate entity is accepted only as 0 or 1, so -1 and 8 fail here even where a
        // column value type would pass.
        EXPECT_EQ(value >= 0 && value <= 1 ? 0 : 105, testsupport::ErrorCodeAndText<Exception>([&] {
                                                          StatisticsAggregateDescriptorFromSoap(descriptor);
                                                      }).first);
    }
}

}  // namespace
