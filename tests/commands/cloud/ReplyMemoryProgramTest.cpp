// Replies near the 256 MiB size cap through the real program against the
// fake on TLS, with the program's whole-process peak.
//
// A statistics reply whose totals are pairs of one-letter texts running on
// for 200 MiB: each pair of 46 bytes would take 64 bytes of list storage,
// more while the list moves to larger storage. "cloud.monitor" gives the
// sample up with the memory bound's error after one request, at a peak
// below 400 MB.
//
// An honest account-history listing of 800,000 accounts of three columns
// each (258 MB), which decodes into more than its bytes as well:
// "cloud.monitor -partner-id" reads it whole and adds it up. The peak is
// noted (under the address sanitizer it says little of the Release
// program's, which the benchmark bench_soap_capped_reply measures).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/commands/cloud/CloudProgramFixture.h"

namespace {

constexpr int kRunOnBytes = 200 * 1024 * 1024;
constexpr long kPeakLimitBytes = 400L * 1000 * 1000;

FakeRule StatisticsPairsRunningOn() {
    FakeRule rule;
    rule.operation = "EnumerateAccountStatistics";
    rule.action = FakeAction::RunOn;
    rule.number = kRunOnBytes;
    rule.text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc-16-7-1=\"urn:zorv-com:cloud:mansvc:16.7.1\">"
        "<SOAP-ENV:Header><common:visa>12-4-2-0-1-a-b-c-d-e</common:visa></SOAP-ENV:Header><SOAP-ENV:Body>"
        "<mansvc-16-7-1:EnumerateAccountStatisticsResponse><totalStatistics><totalStatisticsInfoItem>"
        "|<pair><first>a</first><second>1</second></pair>|"
        "</totalStatisticsInfoItem></totalStatistics></mansvc-16-7-1:EnumerateAccountStatisticsResponse>"
        "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return rule;
}

// The listing as the service writes it for the monitor's three columns,
// `rows` rows of the same account.
FakeRule AccountHistoryListing(int64_t rows) {
    const std::string row =
        "<accountStatisticsInfo><accountId>812345</accountId><partnerId>42</partnerId>"
        "<accountStatisticsInfoItem>"
        "<pair><first>AN</first><second>account-812345</second></pair>"
        "<pair><first>US</first><second>52428800</second></pair>"
        "<pair><first>T3</first><second>1024</second></pair>"
        "</accountStatisticsInfoItem></accountStatisticsInfo>";
    FakeRule rule;
    rule.operation = "EnumerateAccountHistoryStatistics";
    rule.action = FakeAction::RunOn;
    rule.number = static_cast<int>(rows * static_cast<int64_t>(row.size()));
    rule.text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:common=\"urn:zorv-com:cloud:common\" xmlns:mansvc-16-7-1=\"urn:zorv-com:cloud:mansvc:16.7.1\">"
        "<SOAP-ENV:Header><common:visa>12-4-2-0-1-a-b-c-d-e</common:visa></SOAP-ENV:Header><SOAP-ENV:Body>"
        "<mansvc-16-7-1:EnumerateAccountHistoryStatisticsResponse><accountStatistics>|" +
        row +
        "|</accountStatistics><totalStatistics><totalStatisticsInfoItem/></totalStatistics>"
        "</mansvc-16-7-1:EnumerateAccountHistoryStatisticsResponse>"
        "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return rule;
}

using ReplyMemoryProgramTest = CloudProgramFixture;

TEST_F(ReplyMemoryProgramTest, StatisticsPairsRunningOnAreGivenUpBelow400MB) {
    m_server->Rules().Add(StatisticsPairsRunningOn());
    std::vector<std::string> line = LoggedIn({"cloud.monitor", "-timeout", "3600"});
    line.insert(line.begin(), Binary());
    const std::string outPath = m_scratch / "monitor.out";
    const testsupport::PeakMemoryRun run = testsupport::RunMeasuringPeakMemory(
        line, outPath, m_scratch / "monitor.err", 300,
        [&] { return testsupport::ReadTextFile(outPath).find("EXCEPTION: ") != std::string::npos; });
    const std::string out = testsupport::ReadTextFile(outPath);
    const std::string err = testsupport::ReadTextFile(m_scratch / "monitor.err");
    EXPECT_NE(run.exitCode, -2) << "not stopped by SIGINT";
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_NE(
        out.find("\nEXCEPTION: The service's reply would take more than 335544320 bytes of memory once "
                 "decoded, this program's own limit on a reply's decoded size; the call was given up\n"),
        std::string::npos)
        << out << err;
    EXPECT_LT(run.peakKiB * 1024, kPeakLimitBytes);
    const std::vector<std::string> operations = Operations();
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "EnumerateAccountStatistics"), 1) << out;
}

// A suite of its own, so that CTest may run it beside the other: each moves
// a few hundred megabytes.
using HonestListingMemoryProgramTest = CloudProgramFixture;

TEST_F(HonestListingMemoryProgramTest, AnAccountHistoryOf800000AccountsIsRead) {
    constexpr int64_t kAccounts = 800000;
    const FakeRule listing = AccountHistoryListing(kAccounts);
    ASSERT_LT(listing.number, 256 * 1024 * 1024 - 4096);
    m_server->Rules().Add(listing);
    std::vector<std::string> line = LoggedIn({"cloud.monitor", "-partner-id", "42", "-timeout", "3600"});
    line.insert(line.begin(), Binary());
    const std::string outPath = m_scratch / "monitor.out";
    const auto started = std::chrono::steady_clock::now();
    const testsupport::PeakMemoryRun run =
        testsupport::RunMeasuringPeakMemory(line, outPath, m_scratch / "monitor.err", 600, [&] {
            const std::string out = testsupport::ReadTextFile(outPath);
            return out.find(" Used: ") != std::string::npos || out.find("EXCEPTION: ") != std::string::npos;
        });
    const std::string out = testsupport::ReadTextFile(outPath);
    const std::string err = testsupport::ReadTextFile(m_scratch / "monitor.err");
    EXPECT_NE(run.exitCode, -2) << "not stopped by SIGINT";
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    EXPECT_NE(
        out.find(" Used: " + std::to_string(kAccounts * 52428800) + " Accs: " + std::to_string(kAccounts) +
                 " Comm: 0 Sel: " + std::to_string(kAccounts * 1024) + " \n"),
        std::string::npos)
        << out << err;
    RecordProperty("peak_kib", std::to_string(run.peakKiB));
    std::printf("whole-process peak %ld KiB in %.1f s\n", run.peakKiB,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

}  // namespace
