/*
 * Checks the JSON forms of statistics values, entries, columns, account queries, reports and
 * aggregate histories. Each test writes model objects and compares exact compact text, or reads
 * parsed text and compares members. Parse and Written come from the shared form-test support.
 * ErrorText turns a thrown failure into its message, so each error case is compared by text. Each
 * test builds its own objects, so no state passes between tests; the one local helper finds the
 * first statistics field number that the descriptor check rejects.
 */
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "model/StatisticsFields.h"
#include "service/serialization/AggregateJson.h"
#include "service/serialization/StatisticsJson.h"
#include "service/serialization/StatisticsReportJson.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/ErrorText.h"

namespace {

using formtest::Parse;
using formtest::Written;

// The first field number without a descriptor.
int32_t FirstFieldWithoutDescriptor() {
    // Walks field numbers upward from 0 and returns the first one IsValidStatisticsField rejects;
    // if every number below Count is valid the loop ends and Count is returned, which makes the
    // caller's ASSERT_LT fail.
    for (int32_t field = 0; field < StatisticsField::Count; ++field) {
        if (!IsValidStatisticsField(field)) return field;
    }
    return StatisticsField::Count;
}

// A default StatisticsValues still writes one cell per field, all null, so the array length stays
// 967 however few cells are set.
TEST(StatisticsFormsTest, ValuesAreWrittenAs967CellsAndReadBack) {
    StatisticsValues values;
    Json::Value empty;
    StatisticsValuesJson::Write(values, empty);
    ASSERT_EQ(empty.size(), 967u);
    for (const Json::Value& cell : empty) EXPECT_TRUE(cell.isNull());

    // 5000000000 is above the 32-bit range, so the asInt64 check and the round trip show the cell
    // keeps its full 64-bit value.
    values.At(3) = Variant(int64_t{5000000000});
    values.At(0) = Variant(std::string("abc"));
    Json::Value written;
    StatisticsValuesJson::Write(values, written);
    EXPECT_EQ(written[3].asInt64(), 5000000000);
    StatisticsValues back;
    StatisticsValuesJson::Read(written, back);
    EXPECT_EQ(back.Get(3), Variant(int64_t{5000000000}));
    EXPECT_EQ(back.Get(0), Variant(std::string("abc")));
}

TEST(StatisticsFormsTest, ReadingReplacesCellsAndChecksFieldsFirst) {
    StatisticsValues values;
    // Cells 0 to 5 start at 99 so replaced cells can be told from kept ones: the five-element
    // array rewrites cells 0 to 4, null and true both read as undefined, and cell 5, past the
    // array's end, keeps 99.
    for (int32_t field = 0; field < 6; ++field) values.At(field) = Variant(int64_t{99});
    StatisticsValuesJson::Read(Parse(R"(["abc",5,null,2.5,true])"), values);
    EXPECT_EQ(values.Get(0), Variant(std::string("abc")));
    EXPECT_EQ(values.Get(1), Variant(int64_t{5}));
    EXPECT_TRUE(values.Get(2).IsUndefined());
    EXPECT_TRUE(values.Get(4).IsUndefined());
    EXPECT_EQ(values.Get(5), Variant(int64_t{99}));

    // A value at a field without a descriptor fails before anything changes.
    const int32_t hole = FirstFieldWithoutDescriptor();
    ASSERT_LT(hole, StatisticsField::Count);
    Json::Value array(Json::arrayValue);
    // Every cell before the hole gets a valid 1 and the hole gets "x"; kept cell 0 is still 7
    // after the failure, so Read checks every index before it writes any cell.
    for (int32_t i = 0; i < hole; ++i) array.append(Json::Value(int64_t{1}));
    array.append("x");
    StatisticsValues kept;
    kept.At(0) = Variant(int64_t{7});
    EXPECT_EQ(testsupport::ErrorText([&] { StatisticsValuesJson::Read(array, kept); }),
              "Field is out of bounds");
    EXPECT_EQ(kept.Get(0), Variant(int64_t{7}));
    // An object in place of an array fails with the array message and no field check.
    EXPECT_EQ(testsupport::ErrorText([&] { StatisticsValuesJson::Read(Parse("{}"), kept); }),
              "JsonRpc: Array value is expected.");
}

TEST(StatisticsFormsTest, EntriesColumnsAndAccountStatistics) {
    CommonStatisticsEntry entry;
    entry.Timestamp = UnixTime::FromSeconds(-3);
    entry.PartnerId = 4;
    // Empty flags write as null, and the negative timestamp is written as -3 seconds rather than
    // refused.
    EXPECT_EQ(Written(entry, CommonStatisticsEntryJson::Write), R"({"Flags":null,"PartnerId":4,"Timestamp":-3})");
    // AutoDeployed is set first, yet the text lists Trial first, so the written order does not
    // follow the order of Set calls.
    entry.Flags.Set(AccountFlags::AutoDeployed).Set(AccountFlags::Trial);
    EXPECT_EQ(Written(entry, CommonStatisticsEntryJson::Write),
              R"({"Flags":["Trial","AutoDeployed"],"PartnerId":4,"Timestamp":-3})");
    CommonStatisticsEntry read;
    // PartnerId is absent from this input and the read still succeeds.
    CommonStatisticsEntryJson::Read(Parse(R"({"Flags":["Managed_Obsolete"],"Timestamp":-3})"), read);
    EXPECT_TRUE(read.Flags.Test(AccountFlags::Managed_Obsolete));
    EXPECT_EQ(read.Timestamp, UnixTime::FromSeconds(-3));

    PluginStatisticsMap map;
    // operator[] makes two default entries; Total is inserted first but written second, and each
    // entry becomes a [name, values] pair whose values hold all 967 cells.
    map[DataSource::Total];
    map[DataSource::FileSystem];
    Json::Value plugins;
    PluginStatisticsMapJson::Write(map, plugins);
    ASSERT_EQ(plugins.size(), 2u);
    EXPECT_EQ(plugins[0][0].asString(), "FileSystem");
    EXPECT_EQ(plugins[1][0].asString(), "Total");
    EXPECT_EQ(plugins[1][1].size(), 967u);

    ColumnInfo column;
    // IsCustomColumn arrives as the string "True" and still reads as true, while ValueType and
    // ColumnPlugin are matched by name.
    StatisticsColumnJson::Read(Parse(R"({"ShortName":"AU","Name":"Used","ValueType":"Size","Type":"Backup",)"
                                     R"("ColumnPlugin":"VMWare","IsCustomColumn":"True"})"),
                               column);
    EXPECT_EQ(column.ValueType, StatisticsFieldType::Size);
    EXPECT_EQ(column.ColumnPlugin, DataSource::VMWare);
    EXPECT_TRUE(column.IsCustomColumn);

    AccountStatisticsInfo info;
    // Of the four settings objects, the two-key one and the empty one add nothing, and the later
    // {"AU":"18"} overwrites the earlier "17", leaving one entry.
    AccountStatisticsJson::Read(Parse(R"({"AccountId":3,"Settings":[{"AU":"17"},{"AN":"x","AL":"y"},{},{"AU":"18"}]})"),
                                info);
    EXPECT_EQ(info.Settings, (std::map<std::string, std::string>{{"AU", "18"}}));
    EXPECT_EQ(info.AccountId.Value(), 3);
    // Settings that are no list name nothing rather than failing the account.
    AccountStatisticsInfo unlisted;
    AccountStatisticsJson::Read(Parse(R"({"AccountId":4,"Settings":{"AU":"17"}})"), unlisted);
    EXPECT_TRUE(unlisted.Settings.empty());
    EXPECT_EQ(unlisted.AccountId.Value(), 4);

    AccountStatisticsQuery query;
    query.PartnerId = 2;
    // A default query writes every key: empty lists as null, empty strings, zero counts and
    // "Merged" as SelectionMode.
    EXPECT_EQ(Written(query, AccountStatisticsQueryJson::Write),
              R"({"Columns":null,"ExcludedPartners":null,"Filter":"","Labels":null,"OrderBy":"","PartnerId":2,)"
              R"("RecordsCount":0,"SelectionMode":"Merged","StartRecordNumber":0,"Totals":null})");
    // ExcludedPartners given as {9, 4} is written [4,9], while Columns keeps its given order
    // "I1","AU", so only the partner list comes out sorted.
    query.ExcludedPartners = {9, 4};
    query.Columns = {"I1", "AU"};
    const std::string text = Written(query, AccountStatisticsQueryJson::Write);
    EXPECT_NE(text.find(R"("ExcludedPartners":[4,9])"), std::string::npos);
    EXPECT_NE(text.find(R"("Columns":["I1","AU"])"), std::string::npos);
}

TEST(StatisticsFormsTest, ReportsAndPairs) {
    PartnerAccountStatisticsReportPair pair;
    // The first element fills the partner and the second the report; the Content read is not the
    // text given, so Read converts it rather than copying it.
    PartnerAccountStatisticsReportPairJson::Read(Parse(R"([{"Id":4},{"Format":"Html","Content":"PGI+"}])"), pair);
    EXPECT_EQ(pair.Partner.Id.Value(), 4);
    EXPECT_EQ(pair.Report.Format, 3);
    EXPECT_EQ(pair.Report.Content, "<b>");
    // Exactly two elements are required: three give the size error and an object gives the array
    // error.
    EXPECT_EQ(testsupport::ErrorText(
                  [&] { PartnerAccountStatisticsReportPairJson::Read(Parse(R"([{},{},{}])"), pair); }),
              "JsonRpc: Wrong array size");
    EXPECT_EQ(
        testsupport::ErrorText([&] { PartnerAccountStatisticsReportPairJson::Read(Parse("{}"), pair); }),
        "JsonRpc: Array value is expected.");
    EXPECT_EQ(AccountStatisticsReportSizeFormatNames().ToString(2), "InBytes");
}

TEST(AggregateFormsTest, DescriptorsHistoriesAndIndicators) {
    StatisticsAggregateDescriptor descriptor;
    // Only Id and Name are given; writing back shows the other members' defaults, with Entity as
    // "Account", Timestamp 0 and every string empty.
    StatisticsAggregateDescriptorJson::Read(Parse(R"({"Id":3,"Name":"n"})"), descriptor);
    EXPECT_EQ(Written(descriptor, StatisticsAggregateDescriptorJson::Write),
              R"({"Category":"","Entity":"Account","Expression":"","Filter":"","Id":3,"Name":"n","Timestamp":0,"Unit":""})");

    std::unique_ptr<AggregatedStatisticsHistory> history;
    // The registry holds [id, points] pairs. The second pair for id 7 is empty, yet the series
    // still yields both points, so a repeated id with no points does not clear the earlier series.
    AggregatedStatisticsHistoryJson::Read(
        Parse(R"({"collectionIndex":[7],"registry":[[7,[{"timestamp":60,"data":3},{"timestamp":61}]],[7,[]]]})"),
        history);
    ASSERT_TRUE(history);
    EXPECT_EQ(history->GetCollectionIndex(), std::vector<int32_t>{7});
    auto series = history->EnumerateSeries(7);
    TimeSeriesPoint point;
    ASSERT_TRUE(series->Next(point));
    EXPECT_EQ(point, (TimeSeriesPoint{UnixTime::FromSeconds(60), 3}));
    // The second point has no "data" key and reads with DataPoint 0 instead of failing.
    ASSERT_TRUE(series->Next(point));
    EXPECT_EQ(point.DataPoint, 0);
    EXPECT_FALSE(series->Next(point));
    // An id that is not in the registry gives an enumerator that yields nothing.
    EXPECT_FALSE(history->EnumerateSeries(8)->Next(point));
    // A registry pair with only one element fails with the size error.
    EXPECT_EQ(testsupport::ErrorText(
                  [&] { AggregatedStatisticsHistoryJson::Read(Parse(R"({"registry":[[7]]})"), history); }),
              "JsonRpc: Wrong array size");
    // Reading null still leaves a history object to dereference, and its collection index is
    // empty.
    AggregatedStatisticsHistoryJson::Read(Parse("null"), history);
    EXPECT_TRUE(history->GetCollectionIndex().empty());

    PartnerRangeAggregatedStatisticsHistoryQuery range;
    range.Partners = {5};
    // Unset From and To write as 0, and the empty aggregate list writes as null.
    EXPECT_EQ(Written(range, PartnerRangeAggregatedStatisticsHistoryQueryJson::Write),
              R"({"Aggregates":null,"From":0,"Partners":[5],"To":0})");

    TrialActivityIndicators indicators;
    // MaxUsedStorage arrives as an integer and is stored as a double; FirstClientInstallDate is
    // read as seconds.
    TrialActivityIndicatorsJson::Read(Parse(R"({"PartnerId":2,"MaxUsedStorage":1073741824,"FirstClientInstallDate":9})"),
                                      indicators);
    EXPECT_EQ(indicators.MaxUsedStorage, 1073741824.0);
    EXPECT_EQ(indicators.FirstClientInstallDate, UnixTime::FromSeconds(9));

    AggregatedStatisticsHistoryInfoPerPartner perPartner;
    // The nested AggregatedInfo object fills Point using the same timestamp and data keys as the
    // history points.
    AggregatedStatisticsHistoryInfoJson::Read(
        Parse(R"({"PartnerId":1,"AggregateId":2,"AggregatedInfo":{"timestamp":5,"data":6}})"), perPartner);
    EXPECT_EQ(perPartner.Point.DataPoint, 6);
}

}  // namespace
