#include "model/EditionDetermination.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "model/StatisticsFields.h"
#include "tests/model/LogCapture.h"

namespace {

constexpr int64_t GiB = int64_t{1} << 30;
constexpr int64_t TiB = int64_t{1} << 40;

struct Device {
    const char* activePlugins = nullptr;
    int64_t usedStorage = -1;  // -1: undefined
    int32_t osType = -1;       // -1: undefined
    const char* clientVersion = nullptr;
};

StatisticsValues Values(const Device& device) {
    StatisticsValues values;
    if (device.activePlugins) values.At(StatisticsField::ActivePlugins).SetText(device.activePlugins);
    if (device.usedStorage >= 0) values.At(StatisticsField::UsedStorage).SetInteger(device.usedStorage);
    if (device.osType >= 0) values.At(StatisticsField::OsType).SetInteger(device.osType);
    if (device.clientVersion) values.At(StatisticsField::ClientVersion).SetText(device.clientVersion);
    return values;
}

}  // namespace

TEST(EditionDeterminationTest, Editions) {
    struct Case {
        const char* what;
        Device device;
        int32_t edition;
    };
    const char* win = "19.3.0.1 Win-x64";
    const Case cases[] = {
        {"nothing reported", {}, 2},
        {"windows server", {nullptr, 50 * GiB, 2, win}, 4},
        {"windows workstation", {nullptr, 50 * GiB, 1, win}, 2},
        {"linux never a workstation", {nullptr, 0, 1, "1.0 Linux-x64"}, 4},
        {"freebsd never a workstation", {nullptr, 0, 1, "1.0 FreeBSD"}, 4},
        {"darwin, 200 GiB", {nullptr, 200 * GiB, 2, "1.0 Darwin"}, 3},
        {"darwin, 600 GiB", {nullptr, 600 * GiB, 2, "1.0 Darwin"}, 6},
        {"hyper-v", {"FH", 0, 1, win}, 6},
        {"sql server", {"FQ", 0, 1, win}, 5},
        {"sql server, 600 GiB", {"FQ", 600 * GiB, 1, win}, 6},
        {"small letters name nothing", {"fhq", 0, 1, win}, 2},
        {"exactly 100 GiB", {nullptr, 100 * GiB, 1, win}, 2},
        {"100 GiB and one byte", {nullptr, 100 * GiB + 1, 1, win}, 3},
        {"server at 100 GiB and one byte", {nullptr, 100 * GiB + 1, 2, win}, 5},
        {"server at 500 GiB and one byte", {nullptr, 500 * GiB + 1, 2, win}, 6},
        {"unparsable version still a workstation", {nullptr, 0, 2, "garbage"}, 2},
        {"version without platform", {nullptr, 0, 2, "19.3"}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DetermineStockKeepingUnit(Values(c.device), ""), c.edition) << c.what;
    }
    EXPECT_EQ(DetermineStockKeepingUnit(Values({"FH", 600 * GiB, 2, win}), "Tisselby"), 1);
    EXPECT_EQ(DetermineStockKeepingUnit(Values({}), "tisselby"), 2);
}

TEST(EditionDeterminationTest, EmptyRecordLogsOneErrorForAccountMinusOne) {
    LogCapture log;
    EXPECT_EQ(DetermineStockKeepingUnit(StatisticsValues(), ""), StockKeepingUnit::Kestrune);
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].first, LogLevel::Error);
    EXPECT_EQ(log.Records()[0].second.rfind(
                  "Statistics with wrong client version was posted for account #-1 (): ", 0),
              0u);
}

TEST(EditionDeterminationTest, WrongVersionNamesTheAccount) {
    LogCapture log;
    StatisticsValues values = Values({nullptr, 0, 1, "x.y"});
    values.At(StatisticsField::AccountId).SetInteger(42);
    values.At(StatisticsField::AccountName).SetText("laptop");
    EXPECT_EQ(DetermineStockKeepingUnit(values, ""), StockKeepingUnit::Kestrune);
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].second,
              "Statistics with wrong client version was posted for account #42 (laptop): "
              "Unable to parse version from \"x.y\".");
}

// One cell that holds no number is read as its default; the record is still converted.
TEST(EditionDeterminationTest, NonNumericCellsCountAsDefaults) {
    struct Case {
        int32_t field;
        int32_t edition;
    };
    const Case cases[] = {
        {StatisticsField::UsedStorage, 4},  // 0 bytes
        {StatisticsField::OsType, 3},       // type 1: a workstation
        {StatisticsField::AccountId, 5},
    };
    for (const Case& c : cases) {
        LogCapture log;
        StatisticsValues values = Values({nullptr, 200 * GiB, 2, "19.3 Win-x64"});
        values.At(c.field).SetText("n/a");
        EXPECT_EQ(DetermineStockKeepingUnit(values, ""), c.edition) << c.field;
        ASSERT_FALSE(log.Records().empty());
        EXPECT_NE(log.Records()[0].second.find("holds no number: \"n/a\""), std::string::npos);
    }
}

TEST(EditionDeterminationTest, ActiveDataSourcesAndMatching) {
    EXPECT_EQ(ActiveDataSources(""), std::set<int32_t>{});
    EXPECT_EQ(ActiveDataSources("FHF"), (std::set<int32_t>{1, 14}));
    EXPECT_EQ(ActiveDataSources("Sx"), (std::set<int32_t>{0, 2}));
    const int32_t list[] = {14, 8};
    EXPECT_TRUE(ContainsAnyDataSource({1, 8}, list));
    EXPECT_FALSE(ContainsAnyDataSource({0, 1}, list));
    EXPECT_FALSE(ContainsAnyDataSource({}, list));
    EXPECT_FALSE(ContainsAnyDataSource({14}, {}));
}

TEST(EditionDeterminationTest, SkuTexts) {
    struct Case {
        int32_t edition;
        int64_t usedStorage;
        const char* text;
    };
    const int64_t max = std::numeric_limits<int64_t>::max();
    const Case cases[] = {
        {6, TiB, "Fenmarrow"},
        {6, TiB + 1, "Fenmarrow 2TB"},
        {6, 2 * TiB, "Fenmarrow 2TB"},
        {6, 2 * TiB + 1, "Fenmarrow 3TB"},
        {6, 3 * TiB, "Fenmarrow 3TB"},
        {6, 3 * TiB + 1, "Fenmarrow 4TB"},
        {6, -5, "Fenmarrow"},
        {6, max, "Fenmarrow 8388608TB"},
        {5, 10 * TiB, "Mornquist"},
        {1, 10 * TiB, "Tisselby"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StockKeepingUnitText(c.edition, c.usedStorage), c.text) << c.usedStorage;
    }
    EXPECT_EQ(StorageOverage(6, TiB + 1, TiB), TiB);
    EXPECT_EQ(StorageOverage(6, TiB + 1, GiB), GiB);
    EXPECT_EQ(StorageOverage(6, TiB + GiB + 1, GiB), 2 * GiB);
    EXPECT_EQ(StorageOverage(5, 5 * TiB, TiB), 0);
}
