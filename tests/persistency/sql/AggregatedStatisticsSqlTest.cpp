/*
 * Tests the SQL store for aggregated statistics: aggregate descriptors and time-series points kept
 * per aggregate, partner and timestamp. The fixture adds one aggregate in SetUp and keeps the id
 * the store assigned to it. The Values helper reads one partner's points back over an inclusive
 * time range. Single and batch inserts are checked, including the batch fallback that stores rows
 * one at a time and logs rows that name a missing aggregate.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SqlPersistencyFixture.h"
#include "db/DbExceptions.h"
#include "persistency/schema/StatisticsDatabaseSchemas.h"
#include "persistency/sql/AggregatedStatisticsPersistencySql.h"
#include "tests/model/LogCapture.h"

namespace sqltest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Builds a point from seconds and a value.
TimeSeriesPoint Point(int64_t time, int64_t value) { return {UnixTime::FromSeconds(time), value}; }

class AggregatedStatisticsSqlTest : public SqlPersistencyTest {
protected:
    SchemaDefinition Schema() const override { return DeclareAggregationDatabaseSchema(); }

    void SetUp() override {
        SqlPersistencyTest::SetUp();
        if (!m_connection) return;
        m_aggregates = std::make_unique<AggregatedStatisticsPersistencySql>(*m_connection);
        StatisticsAggregateDescriptor descriptor;
        descriptor.Id = 42;
        descriptor.Name = "used";
        descriptor.Timestamp = UnixTime::FromSeconds(4102444800);
        // AddAggregate assigns its own id; the descriptor's 42 is not used, as the first test
        // checks.
        m_aggregate = m_aggregates->AddAggregate(descriptor);
    }
    void TearDown() override {
        m_aggregates.reset();
        SqlPersistencyTest::TearDown();
    }

    // Collects one partner's data points in the order the store returns them, with both range ends
    // included.
    std::vector<int64_t> Values(int32_t partner, int64_t from, int64_t to) {
        std::vector<int64_t> values;
        auto points = m_aggregates->EnumerateAggregatedValues(m_aggregate, partner, UnixTime::FromSeconds(from),
                                                              UnixTime::FromSeconds(to));
        TimeSeriesPoint point;
        while (points->Next(point)) values.push_back(point.DataPoint);
        return values;
    }

    std::unique_ptr<AggregatedStatisticsPersistencySql> m_aggregates;
    int32_t m_aggregate = 0;
};

TEST_P(AggregatedStatisticsSqlTest, ValuesPerPartnerAndTime) {
    if (!m_connection) GTEST_SKIP();
    // AddAggregate ignored the requested 42; InsertAggregate below keeps it.
    EXPECT_NE(m_aggregate, 42);
    StatisticsAggregateDescriptor copied;
    copied.Id = 42;
    copied.Name = "copied";
    m_aggregates->InsertAggregate(copied);
    std::vector<int32_t> ids;
    auto descriptors = m_aggregates->EnumerateAggregates();
    StatisticsAggregateDescriptor descriptor;
    while (descriptors->Next(descriptor)) ids.push_back(descriptor.Id);
    EXPECT_THAT(ids, ElementsAre(m_aggregate, 42));

    m_aggregates->InsertAggregatedValue(m_aggregate, 3, Point(200, 20), 1);
    m_aggregates->InsertAggregatedValue(m_aggregate, 3, Point(100, 10), 1);
    m_aggregates->InsertAggregatedValue(m_aggregate, 7, Point(100, 70), 1);
    // The same aggregate, partner and timestamp replace the stored value and count instead of
    // adding a row.
    m_aggregates->InsertAggregatedValue(m_aggregate, 3, Point(200, 21), 4);  // replaces
    EXPECT_THAT(Values(3, 100, 200), ElementsAre(10, 21));
    EXPECT_THAT(Values(3, 200, 200), ElementsAre(21));
    // A range whose start lies after its end yields nothing rather than failing.
    EXPECT_TRUE(Values(3, 201, 100).empty());
    EXPECT_EQ(QueryInt("SELECT Count FROM AggregateValue WHERE Partner = 3 AND Timestamp = 200"), 4);

    TimeSeriesPoint recent = Point(1, 1);
    // Partner 5 has no points, so the call returns false and leaves the output as it was.
    EXPECT_FALSE(m_aggregates->GetRecentAggregatedValues(m_aggregate, 5, recent));
    EXPECT_EQ(recent, Point(1, 1));
    ASSERT_TRUE(m_aggregates->GetRecentAggregatedValues(m_aggregate, 3, recent));
    // The most recent point for partner 3 is the one at 200, with its replaced value 21.
    EXPECT_EQ(recent, Point(200, 21));

    std::vector<std::pair<int32_t, int64_t>> seen;
    // Partners are given unsorted and partner 5 has no data; results come sorted by partner, then
    // by time.
    auto range = m_aggregates->EnumeratePartnerRangeAggregatedValues(m_aggregate, {7, 3, 5}, UnixTime::FromSeconds(0),
                                                                     UnixTime::FromSeconds(1000));
    AggregatedStatisticsHistoryInfoPerPartner info;
    while (range->Next(info)) {
        EXPECT_EQ(info.AggregateId, m_aggregate);
        seen.emplace_back(info.PartnerId, info.Point.DataPoint);
    }
    EXPECT_THAT(seen, ElementsAre(std::pair<int32_t, int64_t>{3, 10}, std::pair<int32_t, int64_t>{3, 21},
                                  std::pair<int32_t, int64_t>{7, 70}));
    // An empty partner list yields an iterator with no rows.
    EXPECT_FALSE(m_aggregates->EnumeratePartnerRangeAggregatedValues(m_aggregate, {}, UnixTime(), UnixTime())
                     ->Next(info));

    m_aggregates->DeleteAggregate(42);
    EXPECT_THAT([&] {
        try {
            // The aggregate is already gone, so this delete is expected to throw
            // EntityNotFoundException.
            m_aggregates->DeleteAggregate(42);
        } catch (const db::EntityNotFoundException& e) {
            return std::string(e.what());
        }
        return std::string();
    }(), StartsWith("Entity to delete was not found. Query: "));
}

// A batch naming a missing aggregate falls back to single rows: the others
// are stored, the missing one is logged.
TEST_P(AggregatedStatisticsSqlTest, MissingAggregatesAreLoggedAndDropped) {
    if (!m_connection) GTEST_SKIP();
    std::vector<AggregatedStatisticsValue> values;
    // 1003 points spread over partners 0 to 9 with distinct timestamps 1000 to 2002, so no key
    // repeats.
    for (int32_t i = 0; i < 1003; ++i) values.push_back({m_aggregate, i % 10, Point(1000 + i, i), 1});
    values[500].AggregateId = 999;
    // Records log output from this point, so only messages from the insert below are checked.
    LogCapture log;
    m_aggregates->InsertAggregatedValues(values);
    // Of 1003 values, only the one naming aggregate 999 is dropped.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM AggregateValue"), 1002);
    std::vector<std::string> errors;
    for (const auto& [level, text] : log.Records()) {
        if (text.find("[AggregatedStatisticsPersistencySql]") != std::string::npos) errors.push_back(text);
    }
    // Exactly two messages: one for the failed batch and one for the single row that failed again.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], HasSubstr("InsertAggregatedValues failed. Switching to records insertion one by one: "));
    EXPECT_THAT(errors[1], HasSubstr("InsertAggregatedValue failed: "));

    // A full clean batch goes in one statement and keeps every value.
    for (AggregatedStatisticsValue& value : values) {
        value.AggregateId = m_aggregate;
        // Shifting by 5000 moves the timestamps to 6000 and up, clear of the stored ones, so every
        // value adds a row instead of replacing one.
        value.Point.Timestamp = UnixTime::FromSeconds(value.Point.Timestamp.Seconds() + 5000);
    }
    values.resize(1000);
    m_aggregates->InsertAggregatedValues(values);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM AggregateValue"), 2002);
}

QUINDLE_SQL_BACKENDS(AggregatedStatisticsSqlTest);

}  // namespace
}  // namespace sqltest
