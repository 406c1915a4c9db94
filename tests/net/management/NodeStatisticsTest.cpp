/*
 * Tests the statistics calls. SendStatistics puts values and custom columns into a signed query,
 * which Python's own parser must read back the same way. A secret field stays out of the protocol
 * trace, and no values means no request. ReserveStorage rounds to whole mebibytes, account
 * statistics list all 77 common fields, and remote installation reports go as JSON POSTs. Last
 * come the MakeUriWithStatistics helpers. The fixture queues empty replies for "stat" and
 * "reserve_storage" besides the login.
 */
#include <gtest/gtest.h>

#include <json/reader.h>

#include <cstdio>
#include <sstream>

#include "base/Exception.h"
#include "core/util/Uri.h"
#include "model/StatisticsFields.h"
#include "net/management/StatisticsQuery.h"
#include "tests/net/management/ManagementNodeTestSupport.h"
#include "tests/support/ProgramRun.h"

namespace {

using nodetest::QueryNames;
using nodetest::QueryValue;

class NodeStatisticsTest : public nodetest::ManagementNodeFixture {
protected:
    NodeStatisticsTest() {
        Reply("auth", "tok");
        Reply("stat", "");
        Reply("reserve_storage", "");
    }
};

// Python's own query parser reads our query back: one "name=value" line per pair.
std::vector<std::string> PythonQueryPairs(const std::string& query, const std::string& folder) {
    // The query is written to a file, so the shell command needs no quoting of its characters.
    const std::string file = folder + "/query.txt";
    { std::ofstream(file) << query; }
    // parse_qsl runs in strict mode and keeps blank values, so a malformed pair or a dropped empty
    // value shows up as an error or a mismatch. The timeout of 60 seconds bounds the run.
    const std::string command =
        "timeout 60 python3 -c 'import sys, urllib.parse\n"
        "for n, v in urllib.parse.parse_qsl(open(sys.argv[1]).read(), keep_blank_values=True, "
        "strict_parsing=True): print(repr(n) + \"=\" + repr(v))' " + file;
    std::vector<std::string> lines;
    std::istringstream output(testsupport::ShellOutput(command));
    for (std::string line; std::getline(output, line);) lines.push_back(line);
    return lines;
}

// This mimics Python's repr for a single-quoted string, escaping only newlines and single quotes,
// so "x=y" becomes 'x=y'.
std::string PythonRepr(const std::string& text) {
    // Only the characters these tests use.
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\n') quoted += "\\n";
        else if (c == '\'') quoted += "\\'";
        else quoted += c;
    }
    return quoted + "'";
}

TEST_F(NodeStatisticsTest, StatisticsGoAsSignedQueryParametersThatPythonReadsBack) {
    StatisticsValues statistics;
    statistics.Set(0, Variant("dev & co"));
    statistics.Set(1, Variant(int64_t{-42}));
    auto service = Service();
    service->SendStatistics(statistics, {{"A", "1"}, {"B", "x=y"}});
    const auto sent = Node().Requests("stat");
    ASSERT_EQ(sent.size(), 1u);
    const std::string query = sent[0].query;
    const std::string first = StatisticsFieldShortName(0), second = StatisticsFieldShortName(1);
    // min and max put the two field short names in string order, however the fields happen to be
    // named.
    EXPECT_EQ(QueryNames(query),
              (std::vector<std::string>{std::min(first, second), std::max(first, second), "custom_columns",
                                        "installation_id", "signature", "token"}));
    // Custom columns become a JSON array of Name/Value objects in the order given, with a trailing
    // newline.
    const std::string columns = "[{\"Name\":\"A\",\"Value\":\"1\"},{\"Name\":\"B\",\"Value\":\"x=y\"}]\n";
    EXPECT_EQ(QueryValue(query, "custom_columns"), columns);

    // The signature covers the pairs before it, in order, without the key.
    Uri check;
    for (const auto& pair : nodetest::QueryPairs(query)) {
        if (pair.first != "signature") check.AddQueryParameter(pair);
    }
    // The signature is rebuilt from the sent pairs with an empty key and must equal the one sent.
    check.AddSignature("signature", "");
    std::string signature;
    check.GetQueryParameter("signature", signature);
    EXPECT_EQ(QueryValue(query, "signature"), signature);

    testsupport::TempFolder folder;
    std::vector<std::string> expected;
    // Each pair as this code decodes it is put into repr form, and Python must produce the same
    // lines in the same order.
    for (const auto& pair : nodetest::QueryPairs(query)) {
        expected.push_back(PythonRepr(pair.first) + "=" + PythonRepr(pair.second));
    }
    const auto python = PythonQueryPairs(query, folder.Path());
    EXPECT_EQ(python, expected);
    // The ampersand inside "dev & co" must not split the pair, and the integer -42 goes out as the
    // text "-42".
    EXPECT_NE(std::find(python.begin(), python.end(), PythonRepr(first) + "='dev & co'"), python.end());
    EXPECT_NE(std::find(python.begin(), python.end(), PythonRepr(second) + "='-42'"), python.end());
}

TEST_F(NodeStatisticsTest, APasswordStatisticStaysOutOfTheProtocolTrace) {
    nettest::LoggerCapture trace(ProtocolLogger());
    StatisticsValues statistics;
    statistics.Set(3, Variant("pw-in-stat"));  // the password field
    // The test relies on field 3 being a secret field, so it asserts that first.
    ASSERT_TRUE(IsSecretStatisticsField(3));
    Service()->SendStatistics(statistics, {});
    const auto sent = Node().Requests("stat");
    ASSERT_EQ(sent.size(), 1u);
    // The secret value still goes to the node. Only the trace must leave it out.
    EXPECT_EQ(QueryValue(sent[0].query, StatisticsFieldShortName(3)), "pw-in-stat");
    const std::string text = trace.Joined();
    // The trace did record this request, so the missing value below is not just a missing log.
    EXPECT_NE(text.find("GET /stat?"), std::string::npos) << text;
    EXPECT_EQ(text.find("pw-in-stat"), std::string::npos) << text;
}

TEST_F(NodeStatisticsTest, NothingIsSentWithoutAStatisticsValue) {
    auto service = Service();
    // Custom columns alone, with no statistics value, do not make a request.
    service->SendStatistics(StatisticsValues(), {{"A", "1"}});
    EXPECT_TRUE(Node().Requests("stat").empty());
}

TEST_F(NodeStatisticsTest, ReservationsAreWholeMebibytesBeforeSignatureAndToken) {
    auto service = Service();
    // Values are in bytes and truncate toward zero: 1572864 is 1.5 MiB and gives 1, 1048575 is one
    // byte short of 1 MiB and gives 0, and -1572864 gives -1.
    service->ReserveStorage({{"k", 1572864}, {"a", 1048575}, {"neg", -1572864}});
    const auto sent = Node().Requests("reserve_storage");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(QueryNames(sent[0].query),
              (std::vector<std::string>{"reservedStorage_a", "reservedStorage_k", "reservedStorage_neg",
                                        "signature", "token"}));
    EXPECT_EQ(QueryValue(sent[0].query, "reservedStorage_k"), "1");
    EXPECT_EQ(QueryValue(sent[0].query, "reservedStorage_a"), "0");
    EXPECT_EQ(QueryValue(sent[0].query, "reservedStorage_neg"), "-1");
}

TEST_F(NodeStatisticsTest, AccountStatisticsHoldAllCommonFields) {
    // The first reply sets only AU, and the second is not JSON.
    Reply("accountstatistics", "{\"AU\":\"7\"}", 0, 1);
    Reply("accountstatistics", "nope", 0, 1);
    auto service = Service();
    const auto result = service->RequestAccountStatistics();
    size_t entries = 0;
    for (int32_t field = 0; field < 77; ++field) {
        // Each of the 77 short names is looked up in the result. GetString falls back to "?" only
        // when a name is absent, so "" means present but empty.
        const Settings::Entry entry(StatisticsFieldShortName(field), *result);
        EXPECT_TRUE(entry.HasValue()) << field;
        entries += entry.HasValue() ? 1 : 0;
        EXPECT_EQ(entry.GetString("?"), StatisticsFieldShortName(field) == "AU" ? "7" : "");
    }
    EXPECT_EQ(entries, 77u);
    try {
        // The reply that is not JSON fails with code 105 and names the request in its message.
        service->RequestAccountStatistics();
        FAIL() << "no failure";
    } catch (const SpecificException<105>& failure) {
        EXPECT_STREQ(failure.what(),
                     "[Management Service] Invalid management node response on \"RequestAccountStatistics\" request");
    }
}

TEST_F(NodeStatisticsTest, RemoteInstallationReportsPostCompactJsonWithTheHeldToken) {
    Reply("remote_installation_scan", "");
    Reply("remote_installation_status", "");
    auto service = Service();
    service->ReportRemoteInstallationScan({});
    service->ReportRemoteInstallationStatus({});
    // Empty reports send no request at all, not even a login.
    EXPECT_TRUE(Node().Requests().empty());

    StatisticsValues found;
    found.Set(0, Variant(int64_t{5}));
    // The body lists hosts sorted by location, "a-host" before "b-host". Statistics values become
    // strings, such as 5 turning into "5", and a host without values gets an empty object.
    service->ReportRemoteInstallationScan({{"b-host", StatisticsValues()}, {"a-host", found}});
    service->ReportRemoteInstallationStatus({{"a-host", {7, "no access"}}});
    const auto scan = Node().Requests("remote_installation_scan");
    const auto status = Node().Requests("remote_installation_status");
    ASSERT_EQ(scan.size(), 1u);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(scan[0].method, "POST");
    // The query holds an empty token, because these reports never log in.
    EXPECT_EQ(scan[0].query, "token=");  // the reports do not log in
    EXPECT_EQ(scan[0].body, "{\"puppets\":[{\"location\":\"a-host\",\"statistics\":{\"" +
                                StatisticsFieldShortName(0) +
                                "\":\"5\"}},{\"location\":\"b-host\",\"statistics\":{}}]}\n");
    // Each status entry carries its error code and message next to its location.
    EXPECT_EQ(status[0].body,
              "{\"puppets\":[{\"error\":{\"code\":7,\"message\":\"no access\"},\"location\":\"a-host\"}]}\n");
    EXPECT_TRUE(Node().Requests("auth").empty());
}

TEST(MakeUriWithStatisticsTest, AddsDefinedValuesOnlyAndLeavesTheInputAlone) {
    const Uri base = Uri::Parse("https://node/stat?token=t");
    // With no values the URI comes back unchanged.
    EXPECT_EQ(MakeUriWithStatistics(base, StatisticsValues()).ToString(), base.ToString());
    StatisticsValues statistics;
    // An empty string is a defined value, so it is still added.
    statistics.Set(2, Variant(""));
    const std::string name = StatisticsFieldShortName(2);
    Uri withSameName = Uri::Parse("https://node/stat?" + name + "=first");
    const Uri result = MakeUriWithStatistics(withSameName, statistics);
    // The value is appended after an existing pair of the same name, which is not replaced.
    EXPECT_EQ(result.ToString(), "https://node/stat?" + name + "=first&" + name + "=");
    EXPECT_EQ(withSameName.ToString(), "https://node/stat?" + name + "=first");
    // The base already holds "token", so adding one statistic gives two parameters.
    EXPECT_EQ(AddStatisticsQueryParameters(base, statistics).GetQueryParameters().size(), 2u);
}

}  // namespace
