/*
 * Checks the console lines of the migration reporters and the behaviour of
 * MigrationProgressTracker. ProbeTracker subclasses the tracker to count how often its OnStart and
 * OnFinish hooks run, and it can be told to throw from either. The cases capture standard output
 * and split it into lines. They cover repeated Start and Finish, progress lines at multiples of
 * 10000 counted records, errors that name the current count, hooks that throw, and counting from
 * several threads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "commands/database/migration/MigrationProgressTracker.h"
#include "commands/database/migration/MigrationReporters.h"

namespace {

using ::testing::MatchesRegex;

TEST(MigrationReportersTest, LinesOfEachReporter) {
    testing::internal::CaptureStdout();
    const ConsoleTimePoint start = UniversalTimeNow();
    ReportMigrationPreparing("Account");
    ReportMigrationStarted("Account");
    ReportMigrationProgress("Account", 10000, start);
    ReportMigrationFinished("Account", 0, start);
    // The largest uint64_t value is printed in full as the record number.
    ReportMigrationError("Account", 18446744073709551615ull, "broken");
    ReportMigrationWarning("Account", 7, "odd");
    LogAndPrintLine("plain", 2);
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                MatchesRegex("\\[Account\\] preparing for migration\\.\\.\\.\n"
                             "\\[Account\\] start migration!\n"
                             "\\[Account\\] \\([0-9]+\\.[0-9]{4}s\\) 10000 records were processed\n"
                             "\\[Account\\] \\([0-9]+\\.[0-9]{4}s\\) migration is finished! 0 records were processed\n"
                             "\\[Account\\] Error! migration error for record number 18446744073709551615: broken\n"
                             "\\[Account\\] Warning! migration warning for record number 7: odd\n"
                             "plain\n"));
}

// Records which hooks ran; can be told to fail in one of them.
class ProbeTracker : public MigrationProgressTracker {
public:
    explicit ProbeTracker(bool failStart = false, bool failFinish = false)
        : MigrationProgressTracker("Probe"), m_failStart(failStart), m_failFinish(failFinish) {}
    int starts = 0;
    int finishes = 0;

protected:
    void OnStart() override {
        ++starts;
        if (m_failStart) throw std::runtime_error("cannot open");
    }
    void OnFinish() override {
        ++finishes;
        if (m_failFinish) throw std::runtime_error("cannot flush");
    }

private:
    bool m_failStart;
    bool m_failFinish;
};

// Only lines ended by '\n' are kept; a trailing piece without one is dropped.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
        lines.push_back(text.substr(begin, end - begin));
    }
    return lines;
}

TEST(MigrationProgressTrackerTest, StartAndFinishAreIdempotent) {
    testing::internal::CaptureStdout();
    {
        ProbeTracker tracker;
        // Finish before Start prints nothing and does not reach OnFinish, as the finish count of 1
        // and the five lines below show.
        tracker.Finish();
        tracker.Start();
        tracker.Start();
        // 20000 records cross 10000 and 20000, giving two progress lines.
        for (int i = 0; i < 20000; ++i) tracker.CountRecord();
        tracker.Finish();
        tracker.Finish();
        EXPECT_EQ(tracker.starts, 1);
        EXPECT_EQ(tracker.finishes, 1);
    }
    const std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "[Probe] preparing for migration...");
    EXPECT_EQ(lines[1], "[Probe] start migration!");
    EXPECT_THAT(lines[2], MatchesRegex(".*\\) 10000 records were processed"));
    EXPECT_THAT(lines[3], MatchesRegex(".*\\) 20000 records were processed"));
    EXPECT_THAT(lines[4], MatchesRegex(".*\\) migration is finished! 20000 records were processed"));
}

TEST(MigrationProgressTrackerTest, ErrorsNameTheCountAndFailingHooksLeaveTheState) {
    testing::internal::CaptureStdout();
    ProbeTracker failingStart(true, false);
    EXPECT_THROW(failingStart.Start(), std::runtime_error);
    // A throwing OnStart leaves the tracker not started.
    EXPECT_FALSE(failingStart.IsStarted());

    ProbeTracker failingFinish(false, true);
    failingFinish.Start();
    for (int i = 0; i < 41; ++i) failingFinish.CountRecord();
    // After 41 counted records, the error line names record number 41.
    failingFinish.ReportError("bad row");
    EXPECT_THROW(failingFinish.Finish(), std::runtime_error);
    // A throwing OnFinish leaves the tracker started and prints no finished line.
    EXPECT_TRUE(failingFinish.IsStarted());
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("[Probe] Error! migration error for record number 41: bad row\n"), std::string::npos);
    EXPECT_EQ(console.find("finished"), std::string::npos);
}

TEST(MigrationProgressTrackerTest, CountsFromSeveralThreadsWriteEachMultipleOnce) {
    testing::internal::CaptureStdout();
    ProbeTracker tracker;
    tracker.Start();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&tracker] {
            for (int i = 0; i < 25000; ++i) tracker.CountRecord();
        });
    }
    for (std::thread& thread : threads) thread.join();
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(tracker.Count(), 100000u);
    size_t progressLines = 0;
    for (size_t at = 0; (at = console.find(" records were processed", at)) != std::string::npos; ++at) {
        ++progressLines;
    }
    // 4 threads of 25000 give 100000 records, and each multiple of 10000 is printed once: 10
    // lines, none lost or doubled.
    EXPECT_EQ(progressLines, 10u);
}

}  // namespace
