// A statistics reply whose totals are pairs of one-letter texts running on
// for 200 MiB, under the 256 MiB size cap, through the real program against
// the fake on TLS: each pair of 46 bytes would take 64 bytes of list
// storage, which doubles as the list grows. "cloud.monitor" gives the
// sample up with the memory bound's error after one request, at a
// whole-process peak below 400 MB.
#include <gtest/gtest.h>

#include <algorithm>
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
    EXPECT_NE(out.find("\nEXCEPTION: The service's reply would take more than 335544320 bytes of memory; "
                       "the call was given up\n"),
              std::string::npos)
        << out << err;
    EXPECT_LT(run.peakKiB * 1024, kPeakLimitBytes);
    const std::vector<std::string> operations = Operations();
    EXPECT_EQ(std::count(operations.begin(), operations.end(), "EnumerateAccountStatistics"), 1) << out;
}

}  // namespace
