// Aggregate descriptors and the per-aggregate value histories, with the
// compaction of zero-count runs and the routing of values by aggregate id.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/util/TimeAndQuoting.h"

#include "persistency/codebase/AggregatedHistoryStatisticsPersistencyCodeBase.h"
#include "persistency/codebase/AggregatedStatisticsPersistencyCodeBase.h"
#include "PersistencyTestSupport.h"

namespace {

using namespace persistency_test;

// Builds a point at a whole-second time with the given value. The tests compare such points with
// stored history and with each other, so time and value must both match.
TimeSeriesPoint HistoryPoint(int64_t seconds, int64_t value) {
    TimeSeriesPoint point;
    point.Timestamp = UnixTime::FromSeconds(seconds);
    point.DataPoint = value;
    return point;
}

// Drops the values and keeps (partner id, seconds) pairs in enumeration order, so a test can check
// which rows were kept and in what order they come back.
std::vector<std::pair<int32_t, int64_t>> StoredPartnerTimes(IForwardIterator<AggregatedStatisticsValue>& values) {
    std::vector<std::pair<int32_t, int64_t>> stored;
    for (const auto& v : Drain(values)) stored.emplace_back(v.PartnerId, v.Point.Timestamp.Seconds());
    return stored;
}

// Each test gets a history bound to aggregate "7" in the fixture's folder. The fingerprint check
// later reads that history's table as aggregated_stat_history_7.
class AggregateHistoryTest : public FolderFixture {
protected:
    AggregatedHistoryStatisticsPersistencyCodeBase m_history{m_factory, "7"};
};

// Trace for partner 3: zero points at 10, 20 and 30 leave rows 10 and 30, so 20 was replaced. A
// zero at 40 then replaces 30, and the run keeps its first point 10. Points at 50 end the run. The
// second point at 50 overwrites the first rather than adding a row. Partner 0's rows follow
// partner 3's.
TEST_F(AggregateHistoryTest, ZeroCountRunsKeepTheirFirstAndLatestPoint) {
    for (int64_t t : {int64_t{10}, int64_t{20}, int64_t{30}}) m_history.InsertAggregatedValue(7, 3, HistoryPoint(t, 0), 0);
    EXPECT_EQ(StoredPartnerTimes(*m_history.EnumerateAllAggregatedValues()),
              (std::vector<std::pair<int32_t, int64_t>>{{3, 10}, {3, 30}}));
    m_history.InsertAggregatedValue(7, 3, HistoryPoint(40, 0), 0);
    m_history.InsertAggregatedValue(7, 3, HistoryPoint(50, 9), 1);
    m_history.InsertAggregatedValue(7, 3, HistoryPoint(50, 11), 2);  // same time: updated
    // Partner 0 never folds its zero points.
    for (int64_t t : {int64_t{10}, int64_t{20}, int64_t{30}}) m_history.InsertAggregatedValue(7, 0, HistoryPoint(t, 0), 0);
    EXPECT_EQ(StoredPartnerTimes(*m_history.EnumerateAllAggregatedValues()),
              (std::vector<std::pair<int32_t, int64_t>>{{3, 10}, {3, 40}, {3, 50}, {0, 10}, {0, 20}, {0, 30}}));
    // The range query returns 10, 40 and 50 for partner 3. The last one holds 11, which shows the
    // same-time insert changed the row's value in place.
    const auto points = Drain(*m_history.EnumerateAggregatedValues(7, 3, UnixTime::FromSeconds(0), UnixTime::FromSeconds(100)));
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[2], HistoryPoint(50, 11));
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "aggregated_stat_history_7"), "756BD3CCBA839191089E");
}

// Three partners' points are interleaved in time. This checks that a range for one partner skips
// the others' rows between its own.
TEST_F(AggregateHistoryTest, RangesPerPartnerAndAcrossPartners) {
    m_history.InsertAggregatedValue(7, 1, HistoryPoint(10, 1), 1);
    m_history.InsertAggregatedValue(7, 2, HistoryPoint(15, 2), 1);
    m_history.InsertAggregatedValue(7, 1, HistoryPoint(20, 3), 1);
    m_history.InsertAggregatedValue(7, 3, HistoryPoint(25, 4), 1);
    m_history.InsertAggregatedValue(7, 1, HistoryPoint(30, 5), 1);
    // Range 15..30 for partner 1 gives 20 and 30. Partner 2's point at 15 is excluded, and the
    // upper bound 30 is included.
    EXPECT_EQ(Drain(*m_history.EnumerateAggregatedValues(7, 1, UnixTime::FromSeconds(15), UnixTime::FromSeconds(30))),
              (std::vector<TimeSeriesPoint>{HistoryPoint(20, 3), HistoryPoint(30, 5)}));
    // A start later than the end yields an empty result, not a failure.
    EXPECT_TRUE(Drain(*m_history.EnumerateAggregatedValues(7, 1, UnixTime::FromSeconds(30), UnixTime::FromSeconds(10))).empty());
    // Partners 1 to 3 over 15..25 give partner 1's point at 20 and then partner 3's point at 25.
    // Partner 2's point at 15 is excluded, so only the listed partners count.
    const auto range = Drain(*m_history.EnumeratePartnerRangeAggregatedValues(7, {1, 3}, UnixTime::FromSeconds(15),
                                                                             UnixTime::FromSeconds(25)));
    ASSERT_EQ(range.size(), 2u);
    EXPECT_EQ(range[0].PartnerId, 1);
    EXPECT_EQ(range[0].AggregateId, 7);
    EXPECT_EQ(range[1].Point, HistoryPoint(25, 4));
    EXPECT_TRUE(Drain(*m_history.EnumeratePartnerRangeAggregatedValues(7, {}, UnixTime::FromSeconds(0),
                                                                       UnixTime::FromSeconds(100))).empty());
}

// Checks what GetRecentAggregatedValues reports for an empty history, for a partner with several
// points, and for an absent partner.
TEST_F(AggregateHistoryTest, RecentValueOfAPartner) {
    TimeSeriesPoint point = HistoryPoint(1, 1);
    // With no rows at all, the call reports false.
    EXPECT_FALSE(m_history.GetRecentAggregatedValues(7, 1, point));
    m_history.InsertAggregatedValue(7, 1, HistoryPoint(10, 1), 1);
    m_history.InsertAggregatedValue(7, 1, HistoryPoint(20, 2), 1);
    m_history.InsertAggregatedValue(7, 5, HistoryPoint(5, 3), 1);
    ASSERT_TRUE(m_history.GetRecentAggregatedValues(7, 1, point));
    EXPECT_EQ(point, HistoryPoint(20, 2));
    ASSERT_TRUE(m_history.GetRecentAggregatedValues(7, 5, point));  // the last partner: from the bottom
    EXPECT_EQ(point, HistoryPoint(5, 3));
    point = HistoryPoint(1, 1);
    // A partner without rows reports false and leaves the caller's point unchanged.
    EXPECT_FALSE(m_history.GetRecentAggregatedValues(7, 3, point));
    EXPECT_EQ(point, HistoryPoint(1, 1));
    // The batch insert is refused with code 1200, even for an empty batch.
    EXPECT_EQ(CatchFailure([&] { m_history.InsertAggregatedValues({}); }).code, 1200);
}

class AggregateTest : public FolderFixture {
protected:
    // Fills every descriptor field. AddAggregate assigns its own id, so the 99 set here never
    // appears in results.
    StatisticsAggregateDescriptor Descriptor(const std::string& name) {
        StatisticsAggregateDescriptor descriptor;
        descriptor.Id = 99;  // ignored
        descriptor.Entity = 2;
        descriptor.Name = name;
        descriptor.Unit = "GB";
        descriptor.Category = "Storage";
        descriptor.Expression = "sum(used)";
        descriptor.Filter = "active";
        descriptor.Timestamp = UnixTime::FromSeconds(1700000000);
        return descriptor;
    }

    AggregatedStatisticsPersistencyCodeBase m_aggregates{m_factory};
};

// Ids come back as 1 and 2. After 1 is removed, a second removal fails with a message, and only
// "b" is listed, with id 2. The next add gets 3, so id 1 is not handed out again here.
TEST_F(AggregateTest, DescriptorsAreAddedEnumeratedAndRemoved) {
    EXPECT_EQ(m_aggregates.AddAggregate(Descriptor("a")), 1);
    EXPECT_EQ(m_aggregates.AddAggregate(Descriptor("b")), 2);
    m_aggregates.RemoveAggregate(1);
    EXPECT_EQ(CatchFailure([&] { m_aggregates.RemoveAggregate(1); }).message, "Aggregate #1 not found in the database.");
    const auto all = Drain(*m_aggregates.EnumerateAggregates());
    ASSERT_EQ(all.size(), 1u);
    StatisticsAggregateDescriptor expected = Descriptor("b");
    expected.Id = 2;
    EXPECT_EQ(all[0], expected);
    EXPECT_EQ(m_aggregates.AddAggregate(Descriptor("c")), 3);
    EXPECT_EQ(FileFingerprint(m_folder.Path().string(), "aggregate"), "765F49F82AAEFD4443F9");
    // Batch inserts are refused here too with code 1200, and the message names the refusing
    // method.
    const Failure notOffered = CatchFailure([&] { m_aggregates.InsertAggregatedValues({}); });
    EXPECT_EQ(notOffered.code, 1200);
    EXPECT_NE(notOffered.message.find("AggregatedStatisticsPersistencyCodeBase::InsertAggregatedValues"),
              std::string::npos);
}

// One aggregate is added before Open and one after. Values must reach both, and must stop reaching
// the removed one.
TEST_F(AggregateTest, ValuesAreRoutedToTheAggregateAlsoAfterAddAndNotAfterRemove) {
    m_aggregates.AddAggregate(Descriptor("before"));
    m_aggregates.Open(nullptr);
    const int32_t added = m_aggregates.AddAggregate(Descriptor("after"));
    m_aggregates.InsertAggregatedValue(added, 4, HistoryPoint(10, 6), 1);
    TimeSeriesPoint point;
    ASSERT_TRUE(m_aggregates.GetRecentAggregatedValues(added, 4, point));
    EXPECT_EQ(point, HistoryPoint(10, 6));
    m_aggregates.InsertAggregatedValue(1, 4, HistoryPoint(10, 7), 1);
    EXPECT_EQ(Drain(*m_aggregates.EnumerateAggregatedValues(1, 4, UnixTime::FromSeconds(0), UnixTime::FromSeconds(99))),
              (std::vector<TimeSeriesPoint>{HistoryPoint(10, 7)}));
    m_aggregates.RemoveAggregate(added);
    EXPECT_FALSE(m_aggregates.GetRecentAggregatedValues(added, 4, point));
    EXPECT_TRUE(Drain(*m_aggregates.EnumeratePartnerRangeAggregatedValues(added, {4}, UnixTime::FromSeconds(0),
                                                                          UnixTime::FromSeconds(99))).empty());
    // An unknown aggregate writes nothing and fails nothing.
    m_aggregates.InsertAggregatedValue(50, 4, HistoryPoint(10, 7), 1);
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("aggregated_stat_history_50.d")));
}

// An aggregate table in the oldest four-field layout is opened and converted. The new fields get
// defaults: Entity 0, empty Category and Filter, and a Timestamp no earlier than the moment before
// Open.
TEST(AggregateConversionTest, TheOldestStructureGetsItsNewFields) {
    TempFolder folder;
    const auto old = MakeStructure({{"Id", FieldInfo::Int32},
                                    {"Name", FieldInfo::Character, 52},
                                    {"Unit", FieldInfo::Character, 52},
                                    {"Expression", FieldInfo::Character, 52}});
    // The old structure's own fingerprint must match, so the test really starts from that layout.
    ASSERT_EQ(ComputeTableFingerprint(*old), "306498A46E04F6C303F9");
    WithTable(folder.Path().string(), "aggregate", old.get(), [](CodeBaseTable& table) {
        auto append = table.Append(TableEditOptions{});
        table.SetInt32(0, 7);
        table.SetString(1, "n");
        table.SetString(2, "u");
        table.SetString(3, "count(x)");
        append->Commit();
    });
    CodeBaseTableFactory factory(folder.Path().string());
    AggregatedStatisticsPersistencyCodeBase aggregates(factory);
    const int64_t before = GetCurrentUnixTime().Seconds();
    aggregates.Open(nullptr);
    const auto all = Drain(*aggregates.EnumerateAggregates());
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Id, 7);
    EXPECT_EQ(all[0].Name, "n");
    EXPECT_EQ(all[0].Unit, "u");
    EXPECT_EQ(all[0].Expression, "count(x)");
    EXPECT_EQ(all[0].Entity, 0);
    EXPECT_EQ(all[0].Category, "");
    EXPECT_EQ(all[0].Filter, "");
    EXPECT_GE(all[0].Timestamp.Seconds(), before);
    // After conversion the file has the same fingerprint as a table created new in the tests
    // above, so both end in one layout.
    EXPECT_EQ(FileFingerprint(folder.Path().string(), "aggregate"), "765F49F82AAEFD4443F9");
    // Open made the history object of the aggregate, and its table.
    aggregates.InsertAggregatedValue(7, 1, HistoryPoint(5, 5), 1);
    EXPECT_TRUE(std::filesystem::exists(folder.File("aggregated_stat_history_7.d")));
}

}  // namespace
