// "cloud.monitor": the bounce rule as a table, the sampling loop over a
// scripted session with an injected sleep and a cycle limit, and the real
// program against the fake service, stopped with SIGINT.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "commands/cloud/CloudMonitorCommand.h"
#include "core/config/ManagementStallLimit.h"
#include "core/logging/LogLevel.h"
#include "tests/commands/cloud/CloudProgramFixture.h"
#include "tests/commands/cloud/ScriptedCloudSession.h"
#include "tests/core/logging/LogTestSupport.h"

namespace {

using cloud::CloudMonitorCommandArguments;
using cloud::CloudMonitorSettings;
using cloud::CloudSample;

// Only the three fields the cases vary are set. The default timeout of 300 matches the fallback
// period, so the bounce cases below do not depend on the period.
CloudMonitorSettings MonitorSettings(int32_t threshold, int32_t partnerId, int32_t timeout = 300) {
    CloudMonitorCommandArguments arguments;
    arguments.differencePercent = threshold;
    arguments.partnerId = partnerId;
    arguments.timeout = timeout;
    return CloudMonitorSettings(arguments);
}

// Each case is traced through the settings. A timeout of 20 or -1 falls back to a 300-second
// period, while 21 is kept. Thresholds of 0 and -7 show as 1%. With partner 8 the header ends at
// "difference" and has no percentage, while partner -4 still shows one.
TEST(CloudMonitorSettingsTest, ShortPeriodsAndThresholdsFallBack) {
    struct Case {
        int32_t timeout, threshold, partnerId;
        std::string header;
        int32_t period;
    };
    const Case cases[] = {
        {20, 5, 0, "Monitoring cloud every 300 sec for indicators difference of 5%", 300},
        {21, 0, -4, "Monitoring cloud every 21 sec for indicators difference of 1%", 21},
        {-1, -7, 0, "Monitoring cloud every 300 sec for indicators difference of 1%", 300},
        {600, 3, 8, "Monitoring cloud every 600 sec for indicators difference", 600},
    };
    for (const Case& testCase : cases) {
        const CloudMonitorSettings settings = MonitorSettings(testCase.threshold, testCase.partnerId, testCase.timeout);
        EXPECT_EQ(cloud::CloudMonitorHeader(settings), testCase.header);
        EXPECT_EQ(settings.periodSeconds, testCase.period);
    }
}

TEST(CloudMonitorBounceTest, OnlyARealChangeOfEnoughWeightBounces) {
    // Half of the int64 range puts the byte totals close to the limit. The rule must still give an
    // exact answer there: a change of 1 at 100% does not bounce, and halving the total at 1% does.
    const int64_t big = INT64_MAX / 2;
    struct Case {
        const char* what;
        int32_t threshold, partnerId;
        CloudSample previous, current;
        bool bounce;
    };
    // Sample fields are, in order: accounts, client accounts, used bytes, selected size.
    // Thresholds are read against the larger value. For example, 1000 to 900 differs by 100, which
    // is 10% of 1000, so it bounces. 1000 to 901 differs by 99, so it does not. 900 to 1000 also
    // differs by 100 of the larger 1000, so it bounces. A nonzero partner bounces on any change in
    // either direction, whatever the threshold, but never on equal samples.
    const Case cases[] = {
        {"idle cloud", 1, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
        {"tiny unchanged values", 1, 0, {5, 3, 50, 7}, {5, 3, 50, 7}, false},
        {"tiny change", 1, 0, {5, 3, 50, 7}, {5, 3, 51, 7}, true},
        {"10% down exactly", 10, 0, {0, 0, 1000, 0}, {0, 0, 900, 0}, true},
        {"just under 10%", 10, 0, {0, 0, 1000, 0}, {0, 0, 901, 0}, false},
        {"up by 10% of the larger", 10, 0, {0, 0, 900, 0}, {0, 0, 1000, 0}, true},
        {"accounts decide", 10, 0, {100, 0, 1000, 0}, {80, 0, 1000, 0}, true},
        {"client accounts decide", 10, 0, {100, 10, 1000, 0}, {100, 20, 1000, 0}, true},
        {"selected size decides", 50, 0, {1, 1, 1, 1000}, {1, 1, 1, 400}, true},
        {"byte totals near the limit", 100, 0, {0, 0, big, 0}, {0, 0, big - 1, 0}, false},
        {"byte totals near the limit, moved", 1, 0, {0, 0, big, 0}, {0, 0, big / 2, 0}, true},
        {"first good sample after failures", 100, 0, {0, 0, 0, 0}, {10, 2, 300, 40}, true},
        {"partner: any change", 50, 7, {3, 0, 1000, 10}, {3, 0, 1001, 10}, true},
        {"partner: down counts too", 50, 7, {3, 0, 1000, 10}, {2, 0, 1000, 10}, true},
        {"partner: unchanged", 50, 7, {3, 0, 1000, 10}, {3, 0, 1000, 10}, false},
        {"partner: all zero", 1, 7, {0, 0, 0, 0}, {0, 0, 0, 0}, false},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(cloud::IsCloudBounce(testCase.previous, testCase.current,
                                       MonitorSettings(testCase.threshold, testCase.partnerId)),
                  testCase.bounce)
            << testCase.what;
    }
}

// The sample lines without their date and time.
std::vector<std::string> SampleLines(const std::string& out) {
    // Only stamped sample lines are shortened. substr(19) drops the date, space and time (10 + 1 +
    // 8 characters) and keeps the space before "Used:". Header and EXCEPTION lines are returned
    // whole.
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} Used: )");
    while (std::getline(in, line)) {
        if (std::regex_search(line, stamp)) line = line.substr(19);
        lines.push_back(line);
    }
    return lines;
}

TEST(CloudMonitorLoopTest, WholeCloudSamplesTotalsAndSurvivesAFailedCycle) {
    // The stall setting is read, and its limits logged, once a process:
    // before the capture, so that the capture holds the samples alone.
    ManagementStallSeconds();
    logtest::DefaultLoggerCapture log{LogLevel::Debug};
    ScriptedCloudSession session;
    using Answer = ScriptedCloudSession::StatisticsAnswer;
    // The whole-cloud total "70x" is expected to print as Sel: 70.
    const Answer all{"", {{"SUM(US)", "1000"}, {"SUM(T3)", "70x"}, {"COUNT(1)", "5"}}, {}};
    const Answer clients{"", {{"COUNT(1)", "3"}}, {}};
    // Each good cycle takes two answers (all accounts, then client accounts). The failed cycle
    // takes only one, so the queue lines up with five cycles.
    session.statistics = {
        all, clients,                                                              // first sample
        Answer{"Management service unavailable.", {}, {}},                         // failed cycle
        all, clients,                                                              // unchanged
        Answer{"", {{"SUM(US)", "900"}, {"SUM(T3)", "70"}, {"COUNT(1)", "5"}}, {}}, clients,  // moved 10%
        Answer{"", {{"SUM(US)", "900"}, {"COUNT(1)", "5"}}, {}}, clients,          // a total missing
    };
    std::vector<int64_t> sleeps;
    cloud::CloudMonitorLoop loop;
    loop.sleep = [&](int64_t milliseconds) { sleeps.push_back(milliseconds); };
    loop.cycleLimit = 5;
    std::ostringstream out;
    cloud::RunCloudMonitor(session, MonitorSettings(10, 0, 25), out, loop);

    const std::vector<std::string> lines = SampleLines(out.str());
    ASSERT_EQ(lines.size(), 5u) << out.str();
    EXPECT_EQ(lines[0], " Used: 1000 Accs: 5 Comm: 3 Sel: 70 ");
    EXPECT_EQ(lines[1], "EXCEPTION: Management service unavailable.");
    EXPECT_EQ(lines[2], " Used: 1000 Accs: 5 Comm: 3 Sel: 70 ");
    EXPECT_EQ(lines[3], " Used: 900 Accs: 5 Comm: 3 Sel: 70 BOUNCE");
    EXPECT_EQ(lines[4].rfind("EXCEPTION: ", 0), 0u);
    EXPECT_NE(lines[4].find("SUM(T3)"), std::string::npos) << lines[4];
    // A timeout of 25 is above the fallback limit and is kept. Every cycle sleeps 25000 ms, failed
    // cycles included.
    EXPECT_EQ(sleeps, std::vector<int64_t>(5, 25000));

    // The queries: all accounts with three totals, client accounts with one.
    ASSERT_GE(session.queries.size(), 2u);
    // The whole-cloud query carries partner id 1, asks for one record and requests the three
    // totals in this order. The client query differs only in its filter and its single count.
    EXPECT_EQ(session.queries[0].PartnerId, 1);
    EXPECT_EQ(session.queries[0].RecordsCount, 1u);
    EXPECT_EQ(session.queries[0].Totals, (std::vector<std::string>{"SUM(US)", "SUM(T3)", "COUNT(1)"}));
    EXPECT_EQ(session.queries[1].Filter, "VN != ''");
    EXPECT_EQ(session.queries[1].Totals, (std::vector<std::string>{"COUNT(1)"}));

    // Good samples are logged without date and time; failures are not.
    std::vector<std::string> logged;
    // Only the level and text of each captured record are compared. EXCEPTION lines are absent, so
    // failed cycles write to the output but not to the log.
    for (const auto& [level, text] : log.Records()) logged.push_back(text);
    EXPECT_EQ(logged, (std::vector<std::string>{" Used: 1000 Accs: 5 Comm: 3 Sel: 70 ",
                                                " Used: 1000 Accs: 5 Comm: 3 Sel: 70 ",
                                                " Used: 900 Accs: 5 Comm: 3 Sel: 70 BOUNCE"}));
}

TEST(CloudMonitorLoopTest, OnePartnerAddsUpItsAccountsHistory) {
    logtest::DefaultLoggerCapture log{LogLevel::Debug};
    ScriptedCloudSession session;
    using Answer = ScriptedCloudSession::StatisticsAnswer;
    // With a partner, the answer holds rows instead of totals, and the loop sums them. Rows a and
    // b give Used 100+50=150, Accs 2 and Sel 7+3=10. When row b disappears, the total falls to
    // 100, 1 and 7, and the partner rule bounces on that change.
    const Answer two{"", {}, {{{"AN", "a"}, {"US", "100"}, {"T3", "7"}}, {{"AN", "b"}, {"US", "50"}, {"T3", "3"}}}};
    session.statistics = {two, two, Answer{"", {}, {{{"AN", "a"}, {"US", "100"}, {"T3", "7"}}}}};
    cloud::CloudMonitorLoop loop;
    loop.sleep = [](int64_t) {};
    loop.cycleLimit = 3;
    std::ostringstream out;
    cloud::RunCloudMonitor(session, MonitorSettings(1, 42), out, loop);
    EXPECT_EQ(SampleLines(out.str()), (std::vector<std::string>{" Used: 150 Accs: 2 Comm: 0 Sel: 10 ",
                                                                " Used: 150 Accs: 2 Comm: 0 Sel: 10 ",
                                                                " Used: 100 Accs: 1 Comm: 0 Sel: 7 BOUNCE"}));
    // One query runs per cycle and no client-account query is made, so Comm stays 0. Each query
    // asks for the same history time.
    ASSERT_EQ(session.queries.size(), 3u);
    EXPECT_EQ(session.queries[0].PartnerId, 42);
    EXPECT_EQ(session.queries[0].Columns, (std::vector<std::string>{"AN", "US", "T3"}));
    EXPECT_EQ(session.historyTimes, (std::vector<int64_t>(3, 1358640000)));
}

using CloudMonitorProgramTest = CloudProgramFixture;

TEST_F(CloudMonitorProgramTest, RunsUntilInterruptedAndWritesItsFirstSample) {
    // This total does not fit in 32 bits. The expected line shows that it is printed whole.
    m_server->Cloud().SetStatisticsTotals("", {{"SUM(US)", "123456789012"}, {"SUM(T3)", "55"}, {"COUNT(1)", "9"}});
    m_server->Cloud().SetStatisticsTotals("VN != ''", {{"COUNT(1)", "4"}});
    std::vector<std::string> arguments = LoggedIn({"cloud.monitor", "-timeout", "21", "-difference-percent", "5"});
    // The binary path is placed first, as the program name, ahead of the logged-in arguments.
    arguments.insert(arguments.begin(), Binary());
    const std::string outPath = m_scratch / "monitor.out";
    const pid_t pid = testsupport::SpawnProgram(arguments, outPath, m_scratch / "monitor.err");
    std::string out;
    // The test polls every 100 ms for up to 60 seconds until the header and first sample are
    // written. With a 21-second period, SIGINT then arrives before a second sample is due.
    for (int waited = 0; waited < 600 && CountOf(out, "\n") < 2; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        out = testsupport::ReadTextFile(outPath);
    }
    kill(pid, SIGINT);
    const int exitCode = testsupport::WaitForProgram(pid, 60);
    out = testsupport::ReadTextFile(outPath);
    // The assertion's message reads an exit code of -2 as the program not having stopped on
    // SIGINT.
    EXPECT_NE(exitCode, -2) << "not stopped by SIGINT";
    const std::vector<std::string> lines = SampleLines(out);
    ASSERT_GE(lines.size(), 2u) << out << testsupport::ReadTextFile(m_scratch / "monitor.err");
    EXPECT_EQ(lines[0], "Monitoring cloud every 21 sec for indicators difference of 5%");
    EXPECT_EQ(lines[1], " Used: 123456789012 Accs: 9 Comm: 4 Sel: 55 ");
    // Exactly one sample reached the log, so the interrupt ended the run during the first sleep.
    EXPECT_EQ(CountOf(Logs(), " Used: 123456789012 Accs: 9 Comm: 4 Sel: 55 "), 1u);
}

}  // namespace
