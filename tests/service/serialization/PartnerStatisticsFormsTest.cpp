/*
 * Checks the JSON forms of partner statistics: the column-name table, detailed partner reads with
 * per-device counts keyed by SKU, statistics rows and daily indicative figures. Per-device counts
 * arrive as a list of [key object, count] pairs, and the tests pin how duplicates, a missing SKU
 * name and malformed pairs are handled.
 */
#include <gtest/gtest.h>

#include "service/serialization/PartnerStatisticsJson.h"
#include "tests/service/serialization/FormTestSupport.h"
#include "tests/support/ErrorText.h"

namespace {

using formtest::Parse;

TEST(PartnerStatisticsFormsTest, ColumnNames) {
    // The names are pinned exactly as the table spells them.
    EXPECT_EQ(PartnerStatisticsFieldNames().ToString(11), "Addess");
    EXPECT_EQ(PartnerStatisticsFieldNames().ToString(41), "VelInstallationDate");
    EXPECT_EQ(PartnerStatisticsFieldNames().ToString(45), "WorkStationCount");
    EXPECT_EQ(PartnerStatisticsFieldNames().FromString("Count"), 75);
    EXPECT_EQ(SkuNames().ToString(StockKeepingUnit::Glimmerton), "Glimmerton");
}

TEST(PartnerStatisticsFormsTest, DetalizationsAndSkuCounts) {
    DetailedPartnerInfo info;
    // UsedStorage is given beyond 32 bits so the Fraction must keep it exactly.
    DetailedPartnerInfoJson::Read(
        Parse(R"({"PartnerInfo":{"Id":3},"TotalPartnerInfo":{"DevicesCount":5,"UsedStorage":1099511627776},)"
              R"("DeviceDetalization":[{"DeviceName":"pc","SkuDevicesCount":[)"
              R"([{"Sku":"Glimmerton","AdjustedExtraStorage":0},3],[{"Sku":"Glimmerton","AdjustedExtraStorage":0},9],)"
              R"([{"Sku":"Glimmerton","AdjustedExtraStorage":10},1],[{"AdjustedExtraStorage":2},4]]}]})"),
        info);
    EXPECT_EQ(info.PartnerInfo.Id.Value(), 3);
    EXPECT_EQ(info.TotalPartnerInfo.DevicesCount, 5);
    EXPECT_EQ(info.TotalPartnerInfo.UsedStorage, Fraction(1099511627776, 1));
    ASSERT_EQ(info.DeviceDetalization.size(), 1u);
    const auto& counts = info.DeviceDetalization[0].SkuDevicesCount;
    // Four pairs give three entries: the repeated Glimmerton/0 key keeps its first count, 3, and a
    // key without "Sku" reads as Undefined.
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts.at(SkuKey{StockKeepingUnit::Glimmerton, 0}), 3);
    EXPECT_EQ(counts.at(SkuKey{StockKeepingUnit::Glimmerton, 10}), 1);
    EXPECT_EQ(counts.at(SkuKey{StockKeepingUnit::Undefined, 2}), 4);

    struct Case {
        const char* json;
        const char* text;
    };
    // Each entry must be a two-element array: a third element or a null fails on size, and an
    // object in its place fails as not being an array.
    const Case failures[] = {
        {R"({"SkuDevicesCount":[[{},1,2]]})", R"(JsonRpc: Key "SkuDevicesCount" was not parsed: JsonRpc: Wrong array size)"},
        {R"({"SkuDevicesCount":[null]})", R"(JsonRpc: Key "SkuDevicesCount" was not parsed: JsonRpc: Wrong array size)"},
        {R"({"SkuDevicesCount":[{}]})",
         R"(JsonRpc: Key "SkuDevicesCount" was not parsed: JsonRpc: Array value is expected.)"},
    };
    for (const Case& c : failures) {
        DeviceDetalizationInfo device;
        // The whole error text is compared here, not just its start.
        EXPECT_EQ(testsupport::ErrorText([&] { DeviceDetalizationJson::Read(Parse(c.json), device); }),
                  c.text)
            << c.json;
    }
}

TEST(PartnerStatisticsFormsTest, StatisticsRowsAndIndicativeInfos) {
    PartnerStatistics row;
    // A missing PartnerId stays 0; a null Values list reads as empty.
    PartnerStatisticsJson::Read(Parse(R"({"Values":["a","b"]})"), row);
    EXPECT_EQ(row.PartnerId, 0);
    EXPECT_EQ(row.Values, (std::vector<std::string>{"a", "b"}));
    PartnerStatistics empty;
    PartnerStatisticsJson::Read(Parse(R"({"Values":null})"), empty);
    EXPECT_TRUE(empty.Values.empty());

    IndicativeInfo info;
    IndicativeInfoJson::Read(Parse(R"({"Day":20240101,"TotalSelectedSize":5000000000,"TotalNumberOfServersInProduction":2})"),
                             info);
    EXPECT_EQ(info.Day, 20240101);
    // A size beyond 32 bits comes back exactly as a whole Fraction.
    EXPECT_EQ(info.TotalSelectedSize, Fraction(5000000000, 1));
    EXPECT_EQ(info.TotalNumberOfServersInProduction, 2);
}

}  // namespace
