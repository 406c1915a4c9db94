/*
 * Checks how HistoryDays spreads one token's statistics-history rows over UTC days, which rows it
 * drops, and how HistoryDayStart floors a time to its day start. It also checks how ThreadPool
 * hands batches to a writer. A HistoryDays is built from a start date, an end date, now and the
 * removed-account map. BeginKey opens a key, and DaysOf is then fed that key's rows newest first,
 * each answer depending on the newer row before it. Pool output goes to stdout, which each pool
 * test captures and inspects.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/database/migration/HistoryDays.h"
#include "commands/database/migration/ThreadPool.h"
#include "tests/commands/database/migration/HistoryTestDays.h"

namespace {

using namespace migrationtest;
using ::testing::HasSubstr;

constexpr int64_t kHour = 3600;
// A well-formed token; the DropReason cases below make malformed tokens from it by one change
// each.
const std::string kToken = "0123abcd-0123-4567-89ab-0123456789AB";

// One HistoryDays scenario: rows[i] is checked against days[i], so both lists must have the same
// length.
struct ExpansionCase {
    const char* name;
    int64_t startDate;
    int64_t endDate;
    int64_t removal;  // 0: the account is not removed
    std::vector<int64_t> rows;  // newest first, one token
    // Days of each row, newest first; "-" marks a row a newer one of its
    // day superseded.
    std::vector<std::vector<int64_t>> days;
};

// In "two rows share the days", the older row fills from the day before the newer row's day back
// to its own: the June25 row gets June30 back to June25 (six days), and the June20 row gets June24
// back to June20 (five days).
TEST(HistoryDaysTest, RowsFillTheirDaysUpToTheNextNewerRow) {
    // Noon of July1, so a case with an end date after now still ends its days on July1.
    const int64_t now = kJuly1 + 12 * kHour;
    // Stands in the table for "no days at all", since {-1} is never a real day list; an empty
    // list, by contrast, means the row is kept but fills no day.
    const std::vector<int64_t> kSuperseded = {-1};
    const ExpansionCase cases[] = {
        {"to today", 0, 2147483647, 0, {kJune29 + 10 * kHour}, {{kJuly1, kJune30, kJune29}}},
        {"end date excludes its day", 0, kJuly1, 0, {kJune29 + 10 * kHour}, {{kJune30, kJune29}}},
        {"up to the removal day", 0, 2147483647, kJune30 + 5 * kHour, {kJune29 + 10 * kHour}, {{kJune30, kJune29}}},
        {"two rows share the days",
         0,
         kJuly1,
         0,
         {kJune25 + kHour, kJune20 + kHour},
         {{kJune30, kJune30 - 86400, kJune28, kJune28 - 86400, kJune28 - 2 * 86400, kJune25},
          {kJune25 - 86400, kJune25 - 2 * 86400, kJune25 - 3 * 86400, kJune25 - 4 * 86400, kJune20}}},
        {"start date cuts the oldest days", kJune28, 2147483647, 0, {kJune20 + kHour}, {{kJuly1, kJune30, kJune29, kJune28}}},
        {"only the newest row of a day", 0, kJuly1, 0, {kJune30 + 9 * kHour, kJune30 + 8 * kHour}, {{kJune30}, kSuperseded}},
        {"a row before the start date is still taken", kJune30, kJuly1, 0,
         {kJune30 + kHour, kJune20}, {{kJune30}, {}}},
    };
    // A fresh HistoryDays per case, because DaysOf answers depend on the rows already fed for the
    // key.
    for (const ExpansionCase& c : cases) {
        RemovedAccountTokenMap removed;
        // Only a nonzero removal puts the token in the map, so the other cases have no removal
        // limit.
        if (c.removal != 0) removed.emplace(kToken, UnixTime::FromSeconds(c.removal));
        HistoryDays days(c.startDate, c.endDate, now, removed);
        // BeginKey must open the key before its rows are fed; a false result would mean the whole
        // key is skipped.
        ASSERT_TRUE(days.BeginKey(kToken, kToken)) << c.name;
        ASSERT_EQ(c.rows.size(), c.days.size()) << c.name;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            // Rows are fed in table order, newest first, which is the order DaysOf relies on to
            // find each row's newer neighbour.
            const std::optional<std::vector<int64_t>> filled = days.DaysOf(c.rows[i]);
            if (c.days[i] == kSuperseded) {
                // The June30 8h row follows a newer row of the same day, so DaysOf gives no value
                // for it at all.
                EXPECT_FALSE(filled.has_value()) << c.name << " row " << i;
                continue;
            }
            ASSERT_TRUE(filled.has_value()) << c.name << " row " << i;
            EXPECT_EQ(*filled, c.days[i]) << c.name << " row " << i;
        }
    }
}

// With removal on June20 and a start date of June28, the key has no day left in range, so BeginKey
// refuses it and none of its rows need to be fed.
TEST(HistoryDaysTest, AKeyEndingBeforeTheStartDateIsSkippedWhole) {
    RemovedAccountTokenMap removed{{kToken, UnixTime::FromSeconds(kJune20)}};
    HistoryDays days(kJune28, 2147483647, kJuly1, removed);
    EXPECT_FALSE(days.BeginKey(kToken, kToken));
    // The day after the removal is still the key's.
    HistoryDays dayAfter(kJune20 + 86400, 2147483647, kJuly1, removed);
    EXPECT_TRUE(dayAfter.BeginKey(kToken, kToken));
}

TEST(HistoryDaysTest, RowsThatCannotBeHistoryAreDroppedWithAReason) {
    const RemovedAccountTokenMap removed;
    const HistoryDays days(0, kJuly1, kJuly1, removed);
    const struct {
        std::string token;
        int64_t timestamp;
        HistoryRowDrop reason;
    } cases[] = {
        {kToken, kJune20, HistoryRowDrop::None},
        {kToken, kHistoryEarliestTimestamp, HistoryRowDrop::None},
        {kToken, kHistoryEarliestTimestamp - 1, HistoryRowDrop::BeforeHistory},
        {"", kJune20, HistoryRowDrop::MalformedToken},
        {kToken + "0", kJune20, HistoryRowDrop::MalformedToken},
        {"0123abcd-0123-4567-89ab-0123456789AG", kJune20, HistoryRowDrop::MalformedToken},
        {"0123abcd01234567-89ab-0123456789AB", kJune20, HistoryRowDrop::MalformedToken},
    };
    // A timestamp of exactly kHistoryEarliestTimestamp is still history; one second earlier is
    // dropped, and each token change alone makes the row malformed.
    for (const auto& c : cases) EXPECT_EQ(days.DropReason(c.token, c.timestamp), c.reason) << c.token;
    // The end date is exclusive: July1 itself is outside, while the second before it is inside.
    EXPECT_TRUE(days.IsOutsideDates(kJuly1));
    EXPECT_FALSE(days.IsOutsideDates(kJuly1 - 1));
}

// -1 floors to -86400, not to 0 as division truncating toward zero would give.
TEST(HistoryDaysTest, DayStartsFloorAlsoBefore1970) {
    EXPECT_EQ(HistoryDayStart(kJune29 + 86399), kJune29);
    EXPECT_EQ(HistoryDayStart(kJune29), kJune29);
    EXPECT_EQ(HistoryDayStart(-1), -86400);
}

using IntPool = ThreadPool<int>;

// Trace: batch {1,2} throws a deadlock on attempts 1 and 2 and is written on attempt 3; {3} is
// written at once. Each retry prints one warning line.
TEST(MigrationThreadPoolTest, DeadlocksAreRetriedWithAWarningLineEach) {
    MigrationProgressTracker tracker("CommonStatisticsHistory");
    std::atomic<int> attempts{0};
    std::vector<int> written;
    testing::internal::CaptureStdout();
    {
        IntPool pool(
            "CommonStatisticsHistory", 1,
            [&](const std::vector<int>& batch) {
                // attempts counts only the calls for the batch that starts with 1, so {3} never
                // throws.
                if (batch.front() == 1 && ++attempts < 3) throw db::DeadlockException("Deadlock found");
                written.insert(written.end(), batch.begin(), batch.end());
            },
            tracker, std::chrono::milliseconds(1));
        pool.PostWhenIdle({1, 2});
        pool.PostWhenIdle({3});
        // The expected written list shows that this empty batch adds nothing.
        pool.Post({});
        // Without this wait, the destructor's stop could drop batches still queued, as the stop
        // test below shows.
        pool.WaitUntilIdle();
    }
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(written, (std::vector<int>{1, 2, 3}));
    EXPECT_THAT(console, HasSubstr("[CommonStatisticsHistory] Warning! migration warning for record number 0: "
                                   "Retrying request #0: Deadlock found\n"));
    // Only the two retry warnings print lines; the successful third attempt prints none.
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 2);  // the two retries
    EXPECT_THAT(console, ::testing::Not(HasSubstr("Error!")));
}

TEST(MigrationThreadPoolTest, AFailedBatchIsThrownAtTheNextHandOverAndTheLastDeadlockToo) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* text;
    };
    const Case cases[] = {
        {"any failure", [] { throw std::runtime_error("disk full"); }, "disk full"},
        {"deadlock every time", [] { throw db::DeadlockException("Deadlock found"); }, "Deadlock found"},
    };
    // Each case gets its own tracker, pool and capture, so calls and console output start empty.
    for (const Case& c : cases) {
        MigrationProgressTracker tracker("PluginStatisticsHistory");
        int calls = 0;
        testing::internal::CaptureStdout();
        std::string thrown;
        {
            IntPool pool(
                "PluginStatisticsHistory", 1,
                [&](const std::vector<int>&) {
                    ++calls;
                    c.fail();
                },
                tracker, std::chrono::milliseconds(0));
            // This call returns once {1} is handed over; the failure of {1} surfaces only at the
            // next hand-over.
            pool.PostWhenIdle({1});
            try {
                // Throws the failure of {1} instead of queuing {2}; thrown stays empty if nothing
                // is thrown.
                pool.PostWhenIdle({2});
            } catch (const std::exception& error) {
                thrown = error.what();
            }
        }
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(thrown, c.text) << c.name;
        // The second batch was never handed over.
        EXPECT_EQ(calls, thrown == "disk full" ? 1 : kThreadPoolWriteAttempts) << c.name;
        // The failed batch leaves one Error line on the console, for record number 0.
        EXPECT_THAT(console, HasSubstr("[PluginStatisticsHistory] Error! migration error for record number 0: " +
                                       std::string(c.text) + "\n"))
            << c.name;
    }
}

// Trace: the worker blocks inside batch {1}, {2} is queued, the pool is stopped, and then {1} is
// released; only 1 is written.
TEST(MigrationThreadPoolTest, APoolStoppedWhileWritingWritesNoQueuedBatch) {
    MigrationProgressTracker tracker("CommonStatisticsHistory");
    std::vector<int> written;
    // writing tells the test the worker is inside batch {1}; released holds it there until the
    // test allows it to finish.
    std::promise<void> writing;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    testing::internal::CaptureStdout();
    {
        IntPool pool(
            "CommonStatisticsHistory", 1,
            [&](const std::vector<int>& batch) {
                if (batch.front() == 1) {
                    writing.set_value();
                    released.wait();
                }
                written.push_back(batch.front());
            },
            tracker);
        pool.PostWhenIdle({1});
        // Makes sure {2} is posted while {1} is still being written, not before the worker takes
        // {1}.
        writing.get_future().wait();
        pool.Post({2});
        // The destructor stops the pool the same way before it waits.
        pool.Stop();
        // Lets batch {1} finish; the destructor at the end of the scope then waits for it.
        release.set_value();
    }
    // Ends the capture even though the output is not checked, so a later capture can start.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(written, std::vector<int>{1});
}

// Passes simply by returning: a worker still waiting would hang the destructor.
TEST(MigrationThreadPoolTest, APoolThatIsDestroyedWhileIdleEndsItsWorker) {
    MigrationProgressTracker tracker("CommonStatisticsHistory");
    testing::internal::CaptureStdout();
    { IntPool pool("CommonStatisticsHistory", 1, [](const std::vector<int>&) {}, tracker); }
    testing::internal::GetCapturedStdout();
    SUCCEED();
}

}  // namespace
