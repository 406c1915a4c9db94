// Account statistics over CodeBase: current entries per installation, the
// archive into the history on a new UTC day, lookups and walks of the
// history, and the removal of an account's entries.
#include <gtest/gtest.h>

#include "model/StatisticsFields.h"
#include "persistency/codebase/AccountStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/StatisticsRecordMapping.h"
#include "persistency/codebase/StatisticsTables.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Tests AccountStatisticsPersistencyCodeBase: current common and plugin entries keyed by token and
// installation, archiving into the history when an installation first reports and on each new UTC
// day, installation modes, lookups of the history at a time, history walks over token ranges with
// skips, removal by token, partner changes, and the 1200 failures of operations not offered.
// StatisticsAt and StatisticsUsedStorage build a header and values. WriteCommonHistory and
// WritePluginHistory lay out history rows directly before the fixture's Statistics() opens the
// persistency lazily, so a test must write its files before its first Statistics() call.
// kStatisticsDay is one UTC day in seconds.
constexpr int64_t kStatisticsDay = 86400;

// Partner 5 unless given.
StatisticsBookkeeping StatisticsAt(int64_t seconds, int32_t partnerId = 5) {
    StatisticsBookkeeping header;
    header.Timestamp = UnixTime::FromSeconds(seconds);
    header.PartnerId = partnerId;
    return header;
}

StatisticsValues StatisticsUsedStorage(int64_t mebibytes, OptionalValue<int64_t> mode = {}) {
    StatisticsValues values;
    // Stored in bytes: mebibytes times 1048576, so 2 reads back as 2097152.
    values.Set(StatisticsField::UsedStorage, Variant(mebibytes * 1048576));
    // The installation mode is set only when the caller gives one.
    if (mode.IsPresent()) {
        values.Set(StatisticsField::InstallationMode, Variant(mode.Value()));
    }
    return values;
}

struct StatisticsHistoryRow {
    std::string token;
    int32_t dataSource;
    int64_t time;
};

// Lays out history records before the persistency object opens the tables.
void WriteCommonHistory(const std::string& folder, const std::vector<StatisticsHistoryRow>& rows) {
    WithTable(folder, "common_stat_history", &CommonStatisticsHistoryStructure(), [&](CodeBaseTable& table) {
        int32_t id = 1;
        for (const StatisticsHistoryRow& row : rows) {
            auto append = table.Append({});
            table.SetInt32("Id", id++);
            table.SetString("Token", row.token);
            // Each row stores its own time as used storage in mebibytes, so a lookup can check
            // values: the row at 200 reads back 200 * 1048576.
            WriteCommonStatisticsValues(table, StatisticsAt(row.time), StatisticsUsedStorage(row.time), false);
            append->Commit();
        }
    });
}

void WritePluginHistory(const std::string& folder, const std::vector<StatisticsHistoryRow>& rows) {
    WithTable(folder, "plugin_stat_history", &PluginStatisticsHistoryStructure(), [&](CodeBaseTable& table) {
        int32_t id = 1;
        for (const StatisticsHistoryRow& row : rows) {
            auto append = table.Append({});
            table.SetInt32("Id", id++);
            table.SetString("Token", row.token);
            table.SetInt32("Plugin", row.dataSource);
            table.SetString("ColorBar", "");
            // Plugin rows carry no values; the lookups below depend only on token, data source and
            // time.
            WritePluginStatisticsValues(table, row.dataSource, 1, StatisticsAt(row.time), StatisticsValues(), true, false);
            append->Commit();
        }
    });
}

std::vector<std::pair<std::string, int64_t>> DrainCommonHistory(ICommonStatisticsHistoryEnumerator& history) {
    std::vector<std::pair<std::string, int64_t>> entries;
    std::string token;
    std::string installation;
    StatisticsBookkeeping header;
    while (history.Next(token, installation, header)) {
        entries.emplace_back(token, header.Timestamp.Seconds());
    }
    return entries;
}

class AccountStatisticsTest : public FolderFixture {
protected:
    std::string Folder() const { return m_folder.Path().string(); }
    AccountStatisticsPersistencyCodeBase& Statistics() {
        // The first call opens the tables, so whatever was written into the folder before it is
        // what Open sees.
        if (!m_statistics) {
            m_statistics = std::make_unique<AccountStatisticsPersistencyCodeBase>(m_factory);
            m_statistics->Open(nullptr);
        }
        return *m_statistics;
    }
    std::vector<std::pair<std::string, int64_t>> CommonHistory() {
        // Empty bounds walk the whole common history, newest first within each token.
        return DrainCommonHistory(*Statistics().EnumerateCommonStatisticsHistory("", ""));
    }

    std::unique_ptr<AccountStatisticsPersistencyCodeBase> m_statistics;
};

TEST(StatisticsDayTest, SameDayComparesTheUtcDateWithItsYear) {
    // Seconds 0 and 86399 fall on the same UTC day; 86399 and 86400 do not.
    EXPECT_TRUE(IsSameStatisticsDay(UnixTime::FromSeconds(0), UnixTime::FromSeconds(kStatisticsDay - 1)));
    EXPECT_FALSE(IsSameStatisticsDay(UnixTime::FromSeconds(kStatisticsDay - 1), UnixTime::FromSeconds(kStatisticsDay)));
    // 1971-01-01 is day 0 of its year like 1970-01-01.
    EXPECT_FALSE(IsSameStatisticsDay(UnixTime::FromSeconds(0), UnixTime::FromSeconds(365 * kStatisticsDay)));
}

TEST_F(AccountStatisticsTest, NewInstallationIsArchivedAtOnceAndAgainOnEachNewDay) {
    auto& statistics = Statistics();
    statistics.UpdateCommonStatistics("tok", "inst", StatisticsAt(10), StatisticsUsedStorage(1), nullptr, nullptr);
    statistics.UpdateCommonStatistics("tok", "inst", StatisticsAt(20), StatisticsUsedStorage(2), nullptr, nullptr);
    // The first report is archived at once; the second report on the same day only replaces the
    // current entry, so the history holds 10 alone.
    EXPECT_EQ(CommonHistory(), (std::vector<std::pair<std::string, int64_t>>{{"tok", 10}}));

    StatisticsBookkeeping old;
    StatisticsValues oldValues;
    // 86405 falls on day 1, so the update hands back the replaced entry (time 20, 2 MiB) through
    // old and oldValues and archives it; the history lists 20, then 10.
    statistics.UpdateCommonStatistics("tok", "inst", StatisticsAt(kStatisticsDay + 5), StatisticsUsedStorage(3), &old, &oldValues);
    EXPECT_EQ(old.Timestamp.Seconds(), 20);
    EXPECT_EQ(oldValues.Get(StatisticsField::UsedStorage).ToInt64(), 2 * 1048576);
    EXPECT_EQ(CommonHistory(), (std::vector<std::pair<std::string, int64_t>>{{"tok", 20}, {"tok", 10}}));
    // A year later on the same day of the year is another day.
    statistics.UpdateCommonStatistics("tok", "inst", StatisticsAt(kStatisticsDay + 5 + 365 * kStatisticsDay), StatisticsUsedStorage(4), nullptr, nullptr);
    // 86405 + 365 days falls on the same day of the next year, which still archives a third entry.
    EXPECT_EQ(CommonHistory().size(), 3u);

    StatisticsBookkeeping current;
    StatisticsValues values;
    ASSERT_TRUE(statistics.GetCommonStatistics("tok", "inst", &current, &values));
    EXPECT_EQ(values.Get(StatisticsField::UsedStorage).ToInt64(), 4 * 1048576);
}

TEST_F(AccountStatisticsTest, InstallationWithoutIdentifierIsTakenOverOnlyInModesZeroAndFour) {
    auto& statistics = Statistics();
    // "" and "a" report mode 1, "b" mode 0; afterwards the current entries list only a and b, so
    // the entry without an identifier is gone.
    statistics.UpdateCommonStatistics("tok", "", StatisticsAt(10), StatisticsUsedStorage(1, int64_t{1}), nullptr, nullptr);
    statistics.UpdateCommonStatistics("tok", "a", StatisticsAt(11), StatisticsUsedStorage(2, int64_t{1}), nullptr, nullptr);
    statistics.UpdateCommonStatistics("tok", "b", StatisticsAt(12), StatisticsUsedStorage(3, int64_t{0}), nullptr, nullptr);
    std::vector<std::string> installations;
    auto current = statistics.EnumerateCommonStatistics();
    std::string token;
    std::string installation;
    StatisticsBookkeeping header;
    while (current->Next(token, installation, header)) {
        installations.push_back(installation);
    }
    EXPECT_EQ(installations, (std::vector<std::string>{"a", "b"}));
    // Mode 1 entries are never archived, and the latest ignores them.
    EXPECT_TRUE(CommonHistory().empty());
    StatisticsBookkeeping latest;
    StatisticsValues values;
    ASSERT_TRUE(statistics.GetLatestCommonStatistics("tok", latest, &values));
    // 12 is b's entry, the only mode-0 one; a at 11 is mode 1.
    EXPECT_EQ(latest.Timestamp.Seconds(), 12);
    // A token with no entries gives false.
    EXPECT_FALSE(statistics.GetLatestCommonStatistics("other", latest, &values));
}

TEST_F(AccountStatisticsTest, PluginEntriesArchiveBackupsOnlyAndReadBothBlocks) {
    auto& statistics = Statistics();
    StatisticsValues backup;
    // The last argument of PluginStatisticsFieldIndex picks the restore block (true) or the backup
    // block (false).
    backup.Set(PluginStatisticsFieldIndex(1, 0, false), Variant(int64_t{3}));
    StatisticsValues restore;
    restore.Set(PluginStatisticsFieldIndex(1, 0, true), Variant(int64_t{4}));
    statistics.UpdatePluginStatistics("tok", "i", 1, StatisticsAt(10), {{1, backup}}, nullptr, nullptr);
    // Type 1 and type 2 updates for data source 1 land in one entry: the read below sees both
    // blocks, with the header of the type 1 update.
    statistics.UpdatePluginStatistics("tok", "i", 2, StatisticsAt(11), {{1, restore}}, nullptr, nullptr);

    StatisticsBookkeeping header;
    StatisticsValues values;
    ASSERT_TRUE(statistics.GetPluginStatistics("tok", "i", 1, header, values));
    EXPECT_EQ(header.Timestamp.Seconds(), 10);
    EXPECT_EQ(values.Get(PluginStatisticsFieldIndex(1, 0, false)).ToInt64(), 3);
    EXPECT_EQ(values.Get(PluginStatisticsFieldIndex(1, 0, true)).ToInt64(), 4);
    ASSERT_TRUE(statistics.GetLatestPluginStatistics("tok", 1, header, values));

    auto history = statistics.EnumeratePluginStatisticsHistory("", "");
    std::string token;
    std::string installation;
    int32_t type = 0;
    int32_t dataSource = 0;
    int count = 0;
    while (history->Next(token, installation, type, dataSource, header)) {
        ++count;
        EXPECT_EQ(type, 1);
    }
    // Only the type 1 update reached the history.
    EXPECT_EQ(count, 1);
    // The walk of installation i for type 2 yields the single type 2 entry.
    auto ofInstallation = statistics.EnumeratePluginStatisticsOfInstallation("tok", "i", 2);
    ASSERT_TRUE(ofInstallation->Next(token, installation, type, dataSource, header));
    EXPECT_EQ(type, 2);
    EXPECT_FALSE(ofInstallation->Next(token, installation, type, dataSource, header));
}

TEST_F(AccountStatisticsTest, RemovalDeletesEveryEntryOfTheToken) {
    auto& statistics = Statistics();
    IAccountStatisticsPersistency::PluginValues many;
    // Fifteen data sources per type, so tok holds 30 plugin entries plus its common entry before
    // removal.
    for (int32_t source = 1; source <= 15; ++source) {
        many[source] = StatisticsValues();
    }
    statistics.UpdatePluginStatistics("tok", "i", 1, StatisticsAt(10), many, nullptr, nullptr);
    statistics.UpdatePluginStatistics("tok", "i", 2, StatisticsAt(10), many, nullptr, nullptr);
    statistics.UpdatePluginStatistics("keep", "i", 1, StatisticsAt(10), {{1, StatisticsValues()}}, nullptr, nullptr);
    statistics.UpdateCommonStatistics("tok", "i", StatisticsAt(10), StatisticsUsedStorage(1), nullptr, nullptr);
    statistics.RemoveAccountStatistics("tok");
    StatisticsBookkeeping header;
    StatisticsValues values;
    EXPECT_FALSE(statistics.GetCommonStatistics("tok", "i", &header, &values));
    for (int32_t source = 1; source <= 15; ++source) {
        EXPECT_FALSE(statistics.GetPluginStatistics("tok", "i", source, header, values)) << source;
    }
    // Entries of other tokens stay.
    EXPECT_TRUE(statistics.GetPluginStatistics("keep", "i", 1, header, values));
}

TEST_F(AccountStatisticsTest, HistoryLookupFindsTheNewestEntryAtOrBeforeTheTime) {
    // The rows are written out of time order: 100, 300, then 200.
    WriteCommonHistory(Folder(), {{"tok", 0, 100}, {"tok", 0, 300}, {"tok", 0, 200}, {"zed", 0, 50}});
    auto& statistics = Statistics();
    struct Case {
        int64_t time;
        bool found;
        int64_t stamp;
    };
    // 250 gives 200, the newest at or before it; 300 matches exactly; 99 precedes every tok entry;
    // 1000 gives 300.
    for (const Case& c : {Case{250, true, 200}, Case{300, true, 300}, Case{99, false, 0}, Case{1000, true, 300}}) {
        StatisticsBookkeeping header;
        StatisticsValues values;
        EXPECT_EQ(statistics.GetCommonStatisticsHistory("tok", UnixTime::FromSeconds(c.time), header, values), c.found)
            << c.time;
        if (c.found) {
            EXPECT_EQ(header.Timestamp.Seconds(), c.stamp);
            EXPECT_EQ(values.Get(StatisticsField::UsedStorage).ToInt64(), c.stamp * 1048576);
        }
    }
    StatisticsValues onlyUsed;
    onlyUsed.Set(StatisticsField::UsedStorage, Variant(int64_t{7} * 1048576));
    // Writes used storage 7 MiB into tok's history.
    statistics.ModifyCommonStatisticsHistory("tok", onlyUsed);
    StatisticsBookkeeping header;
    StatisticsValues values;
    ASSERT_TRUE(statistics.GetCommonStatisticsHistory("tok", UnixTime::FromSeconds(150), header, values));
    // The entry at 100 keeps its timestamp and now reads 7 MiB, while zed's entry still reads 50
    // MiB.
    EXPECT_EQ(header.Timestamp.Seconds(), 100);
    EXPECT_EQ(values.Get(StatisticsField::UsedStorage).ToInt64(), 7 * 1048576);
    ASSERT_TRUE(statistics.GetCommonStatisticsHistory("zed", UnixTime::FromSeconds(60), header, values));
    EXPECT_EQ(values.Get(StatisticsField::UsedStorage).ToInt64(), 50 * 1048576);
}

TEST_F(AccountStatisticsTest, HistoryWalkCoversATokenRangeAndSkipsWholeTokens) {
    // "B" followed by byte 0xFF sorts after "B" and before "C".
    const std::string high = std::string("B") + '\xFF';
    WriteCommonHistory(Folder(), {{"A", 0, 1}, {"B", 0, 1}, {"B", 0, 2}, {high, 0, 5}, {high, 0, 6}, {"C", 0, 3},
                                  {"D", 0, 4}});
    auto& statistics = Statistics();
    using Entries = std::vector<std::pair<std::string, int64_t>>;
    // The range from B to D includes B, the 0xFF token and C but not D, each token newest first.
    EXPECT_EQ(DrainCommonHistory(*statistics.EnumerateCommonStatisticsHistory("B", "D")),
              (Entries{{"B", 2}, {"B", 1}, {high, 6}, {high, 5}, {"C", 3}}));

    struct Case {
        std::string skip;
        Entries rest;
    };
    // SkipToken passes every entry of the named token and of tokens before it: "B" starts at the
    // 0xFF token, "0" sorts before every token and skips nothing, "E" sorts after all of them and
    // leaves nothing.
    const std::vector<Case> cases = {
        {"B", {{high, 6}, {high, 5}, {"C", 3}, {"D", 4}}},
        {high, {{"C", 3}, {"D", 4}}},  // a last byte of 0xFF does not wrap
        {"0", {{"A", 1}, {"B", 2}, {"B", 1}, {high, 6}, {high, 5}, {"C", 3}, {"D", 4}}},
        {"E", {}},
    };
    for (const Case& c : cases) {
        auto walk = statistics.EnumerateCommonStatisticsHistory("", "");
        walk->SkipToken(c.skip);
        EXPECT_EQ(DrainCommonHistory(*walk), c.rest) << c.skip;
    }
}

TEST_F(AccountStatisticsTest, PluginHistoryByDataSource) {
    // tok has data source 1 at 100 and data source 3 at 50 and 80.
    WritePluginHistory(Folder(), {{"tok", 1, 100}, {"tok", 3, 50}, {"tok", 3, 80}, {"zed", 1, 10}});
    auto& statistics = Statistics();
    int32_t found = -1;
    StatisticsBookkeeping header;
    StatisticsValues values;
    // Data source 1 has an entry at 100, so found is 1.
    EXPECT_TRUE(statistics.GetPluginStatisticsHistory("tok", 1, UnixTime::FromSeconds(100), found, header, values));
    EXPECT_EQ(found, 1);
    // Nothing of data source 1 that early: the outputs hold data source 3's newest.
    EXPECT_FALSE(statistics.GetPluginStatisticsHistory("tok", 1, UnixTime::FromSeconds(90), found, header, values));
    EXPECT_EQ(found, 3);
    EXPECT_EQ(header.Timestamp.Seconds(), 80);
    // For data source 4 the lookup fails and found reads 0.
    EXPECT_FALSE(statistics.GetPluginStatisticsHistory("tok", 4, UnixTime::FromSeconds(90), found, header, values));
    EXPECT_EQ(found, 0);

    auto walk = statistics.EnumeratePluginStatisticsHistory("", "");
    // After skipping tok's data source 1, the walk's next entry is data source 3's newest, at 80.
    walk->SkipDataSource("tok", 1);
    std::string token;
    std::string installation;
    int32_t type = 0;
    int32_t dataSource = 0;
    ASSERT_TRUE(walk->Next(token, installation, type, dataSource, header));
    EXPECT_EQ(dataSource, 3);
    EXPECT_EQ(header.Timestamp.Seconds(), 80);
}

TEST_F(AccountStatisticsTest, PartnerChangeArchivesAndOperationsNotOfferedSayWhich) {
    auto& statistics = Statistics();
    // i reports mode 0 and j mode 4; only i's first report is archived.
    statistics.UpdateCommonStatistics("tok", "i", StatisticsAt(10), StatisticsUsedStorage(1, int64_t{0}), nullptr,
                                      nullptr);
    statistics.UpdateCommonStatistics("tok", "j", StatisticsAt(10), StatisticsUsedStorage(1, int64_t{4}), nullptr,
                                      nullptr);
    EXPECT_EQ(CommonHistory().size(), 1u);
    // Rewrites PartnerId in tok's current entries; j reads 77 afterwards.
    statistics.ModifyAccountPartnerId("tok", 77);
    StatisticsBookkeeping header;
    ASSERT_TRUE(statistics.GetCommonStatistics("tok", "j", &header, nullptr));
    EXPECT_EQ(header.PartnerId, 77);
    // Only the entry of mode 0 is archived again.
    EXPECT_EQ(CommonHistory().size(), 2u);

    // Each refusal text is this prefix plus the operation name.
    const std::string prefix = "AccountStatisticsPersistencyCodeBaseToBeInherited::";
    struct Case {
        std::function<void()> call;
        std::string operation;
    };
    const std::vector<Case> cases = {
        {[&] { statistics.ModifyAccountFlags("tok", 1); }, "ModifyAccountFlags"},
        {[&] { statistics.UpdateCommonStatisticsHistory(UnixTime(), nullptr); }, "UpdateCommonStatisticsHistory"},
        {[&] { statistics.UpdatePluginStatisticsHistory(UnixTime(), nullptr); }, "UpdatePluginStatisticsHistory"},
        {[&] { statistics.EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc(UnixTime(), {}); },
         "EnumerateCommonStatisticsHistoryOrderedByTokenAndTimestampDesc"},
        {[&] { statistics.EnumerateBackupPluginStatisticsHistoryOrderedByTokenAndTimestampDesc(UnixTime(), 1, {}); },
         "EnumerateBackupPluginStatisticsHistoryOrderedByTokenAndTimestampDesc"},
        {[&] { statistics.GetClosestStatisticsHistoricalDate(UnixTime()); }, "GetClosestStatisticsHistoricalDate"},
    };
    for (const Case& c : cases) {
        const Failure failure = CatchFailure(c.call);
        // Every operation in the list fails with 1200.
        EXPECT_EQ(failure.code, 1200);
        EXPECT_EQ(failure.message, prefix + c.operation);
    }
}

}  // namespace
