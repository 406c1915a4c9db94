#include "model/PartnerStatisticsRecords.h"

#include <gtest/gtest.h>

namespace {

SkuKey Key(int32_t sku, int64_t extra) {
    return SkuKey{static_cast<StockKeepingUnit::Enum>(sku), extra};
}

TEST(SkuKeyTest, OrdersBySkuThenExtraStorage) {
    struct Case {
        SkuKey a;
        SkuKey b;
        bool less;
    };
    const Case cases[] = {
        {Key(2, 0), Key(2, 5), true},      {Key(2, 5), Key(2, 0), false},
        {Key(2, 100), Key(6, 0), true},    {Key(6, -1), Key(2, 100), false},
        {Key(3, -5), Key(3, 0), true},     {Key(4, 7), Key(4, 7), false},
        {Key(-1, 0), Key(0, -100), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a < c.b, c.less) << c.a.Sku << "/" << c.a.AdjustedExtraStorage << " vs "
                                     << c.b.Sku << "/" << c.b.AdjustedExtraStorage;
    }
}

TEST(SkuKeyTest, MapKeepsDistinctExtraStorageApartInOrder) {
    DeviceDetalizationInfo info;
    info.SkuDevicesCount.emplace(Key(6, 0), 1);
    info.SkuDevicesCount.emplace(Key(2, 5), 2);
    info.SkuDevicesCount.emplace(Key(2, 0), 3);
    info.SkuDevicesCount.emplace(Key(2, 0), 9);  // a repeated key keeps its first count
    std::vector<std::pair<int32_t, int64_t>> order;
    for (const auto& [key, count] : info.SkuDevicesCount) order.emplace_back(key.Sku, key.AdjustedExtraStorage);
    EXPECT_EQ(order, (std::vector<std::pair<int32_t, int64_t>>{{2, 0}, {2, 5}, {6, 0}}));
    EXPECT_EQ(info.SkuDevicesCount.at(Key(2, 0)), 3);
}

TEST(PartnerStatisticsRecordsTest, Defaults) {
    const DeviceDetalizationInfo device;
    EXPECT_TRUE(device.DeviceName.empty());
    EXPECT_EQ(device.UsedStorage.Denominator(), 1);
    EXPECT_EQ(device.UsedStorage.Numerator(), 0);
    EXPECT_TRUE(device.SkuDevicesCount.empty());
    const DetailedPartnerInfo detailed;
    EXPECT_EQ(detailed.PartnerInfo, PartnerInfo());
    EXPECT_TRUE(detailed.DeviceDetalization.empty());
    const IndicativeInfo day;
    EXPECT_EQ(day.Day, 0);
    EXPECT_EQ(day.TotalUsedStorage.Denominator(), 1);
}

}  // namespace
