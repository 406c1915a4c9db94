#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <sstream>

#include "base/Exception.h"
#include "service/json/JsonManagementServiceSession.h"
#include "tests/core/logging/TlsTestSupport.h"
#include "tests/fakes/FakeServer.h"
#include "tests/service/json/rows/AllOperationRows.h"
#include "tests/service/json/session/SessionCurl.h"
#include "tests/support/ProgramRun.h"

namespace {

// Equal JSON values; numbers by value, as jq writes 0.0 as 0 and readers
// may pick another integer type for the same number.
bool TableOverTlsSame(const Json::Value& left, const Json::Value& right) {
    if (left.isNumeric() && right.isNumeric()) return left.asDouble() == right.asDouble();
    if (left.type() != right.type() || left.size() != right.size()) return false;
    if (left.isArray()) {
        for (Json::ArrayIndex index = 0; index < left.size(); ++index) {
            if (!TableOverTlsSame(left[index], right[index])) return false;
        }
        return true;
    }
    if (left.isObject()) {
        for (const std::string& name : left.getMemberNames()) {
            if (!right.isMember(name) || !TableOverTlsSame(left[name], right[name])) return false;
        }
        return true;
    }
    return left == right;
}

Json::Value TableOverTlsParse(const std::string& text) {
    Json::Value value;
    EXPECT_TRUE(Json::Reader().parse(text, value)) << text;
    return value;
}

// The fake service on one TLS port with a test CA, in table mode, and a
// session logged in to its "/jsonapi" that trusts the CA: each operation
// goes out as the program sends it, over HTTP and TLS, and its reply is
// read from what the fake really answered.
class JsonTableOverTlsTest : public testing::Test {
protected:
    JsonTableOverTlsTest() {
        SetUpCurlOnceForSessionTests();
        const ServerPki pki = NewServerPki("Quindle Table CA");
        std::ofstream(m_folder.File("server.pem")) << pki.serverPem;
        FakeServerOptions options;
        options.plainPorts = 0;
        options.tlsPorts = 1;
        options.keyFile = m_folder.File("server.pem");
        options.requestLogFile = m_folder.File("requests.jsonl");
        m_server = std::make_unique<FakeServer>(options);

        JsonRpcConnectionSettings settings;
        settings.url = "https://127.0.0.1:" + std::to_string(m_server->TlsPorts()[0]) + "/jsonapi";
        settings.timeLimit = Fraction(60, 1);
        settings.trustedCertificates.first = pki.caPem;
        m_session = std::make_unique<JsonManagementServiceSession>(CreateCurlJsonRpcClient(settings), "", nullptr);
        std::string authId;
        UserInfo user;
        m_session->Login("Acme", "admin", "secret", authId, user);
    }

    FakeJsonTable& Table() { return m_server->JsonTable(); }

    // [method, params] of every request body in the fake's log, as jq reads
    // them (one jq run over the whole log).
    std::vector<Json::Value> BodiesReadByJq() {
        m_server->Stop();
        const std::string command =
            "jq -c -S 'select(.headers | startswith(\"POST /jsonapi\")) | .body | fromjson | [.method, .params]' " +
            m_folder.File("requests.jsonl");
        const testsupport::ProgramResult result = testsupport::RunShell(command);
        EXPECT_EQ(result.exitCode, 0) << command << "\n" << result.err;
        std::vector<Json::Value> bodies;
        std::istringstream lines(result.out);
        for (std::string line; std::getline(lines, line);) bodies.push_back(TableOverTlsParse(line));
        return bodies;
    }

    testsupport::TempFolder m_folder;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<JsonManagementServiceSession> m_session;
};

// Every row of every operation table: the params the fake received equal
// the row's (compared as parsed JSON, by the fake and again through jq),
// exactly one request a call, and the canned result is what the row reads.
TEST_F(JsonTableOverTlsTest, EveryOperationSendsItsParamsAndReadsItsCannedResult) {
    std::vector<std::pair<std::string, Json::Value>> expected = {
        {"Login", TableOverTlsParse(R"({"partner":"Acme","password":"secret","username":"admin"})")}};
    for (const auto& [table, rows] : AllOperationRowTables()) {
        for (const OperationRow& row : rows) {
            SCOPED_TRACE(std::string(table) + ": " + row.method + " answered " + row.result);
            Table().Answer(row.method, row.result);
            const size_t before = Table().Calls().size();
            row.run(*m_session);
            const std::vector<FakeJsonCall> calls = Table().Calls();
            ASSERT_EQ(calls.size(), before + 1);
            EXPECT_EQ(calls.back().method, row.method);
            const Json::Value params = row.params.empty() ? calls.back().params
                                                          : TableOverTlsParse(row.ExpectedParams());
            EXPECT_TRUE(TableOverTlsSame(calls.back().params, params))
                << OperationRowText(calls.back().params) << " sent, expected " << OperationRowText(params);
            expected.emplace_back(row.method, params);
        }
    }
    if (std::system("command -v jq >/dev/null 2>&1") != 0) GTEST_SKIP() << "jq is not installed to read the bodies";
    const std::vector<Json::Value> bodies = BodiesReadByJq();
    ASSERT_EQ(bodies.size(), expected.size());
    for (size_t index = 0; index < bodies.size(); ++index) {
        SCOPED_TRACE(expected[index].first);
        EXPECT_EQ(bodies[index][0].asString(), expected[index].first);
        EXPECT_TRUE(TableOverTlsSame(bodies[index][1], expected[index].second))
            << OperationRowText(bodies[index][1]) << " read by jq, expected "
            << OperationRowText(expected[index].second);
    }
}

// Each way of reading a reply once over the wire: a record, a list, a
// reply without "result" (defaults, an empty list, but no invented new
// id), a "result" of the wrong JSON type, and a method the fake has no
// answer for. An addition whose reply cannot be used names the call and
// says that it may have been made.
TEST_F(JsonTableOverTlsTest, EachKindOfReplyIsReadOverTheWire) {
    const auto column = [](const CustomColumnInfo& info) {
        return (info.Id.IsPresent() ? std::to_string(info.Id.Value()) : std::string("no id")) + " " +
               (info.Name.IsPresent() ? GetText(info.Name) : std::string());
    };
    const auto columns = [&](std::unique_ptr<IForwardIterator<CustomColumnInfo>> list) {
        std::string text;
        for (const CustomColumnInfo& info : DrainOperationRows(*list)) text += "[" + column(info) + "]";
        return text;
    };
    struct Case {
        const char* kind;
        const char* method;
        const char* result;  // nullptr: the table has no answer
        std::function<std::string(JsonManagementServiceSession&)> run;
        std::string outcome;  // what was read, or "CODE TEXT" of the failure
    };
    const std::string notParsed = "105 JsonRpc: Key \"result\" was not parsed: ";
    const std::string mayHaveBeenMade = "; the request may have been carried out, so it is not sent again.";
    const Case cases[] = {
        {"record", "GetCustomColumnInfoById", R"({"result":{"Id":4,"PartnerId":5,"Name":"Cost centre"}})",
         [&](auto& s) { return column(s.GetCustomColumnInfoById(4)); }, "4 Cost centre"},
        {"list", "EnumerateCustomColumns", R"({"result":[{"Id":4},{"Id":2,"Name":"Region"}]})",
         [&](auto& s) { return columns(s.EnumerateCustomColumns(5)); }, "[4 ][2 Region]"},
        {"absent record", "GetCustomColumnInfoById", "{}",
         [&](auto& s) { return column(s.GetCustomColumnInfoById(4)); }, "no id "},
        {"absent list", "EnumerateCustomColumns", "{}",
         [&](auto& s) { return columns(s.EnumerateCustomColumns(5)); }, ""},
        {"absent flag", "IsAutoDeploymentAllowedForPartner", "{}",
         [](auto& s) { return std::string(s.IsAutoDeploymentAllowedForPartner(3) ? "true" : "false"); }, "false"},
        // An addition whose reply cannot be used may have been made.
        {"absent new id", "AddCustomColumn", "{}",
         [](auto& s) { return std::to_string(s.AddCustomColumn(CustomColumnInfo())); },
         "211 JSON-RPC call AddCustomColumn: Protocol error: Malformed result" + mayHaveBeenMade},
        {"wrong record", "GetCustomColumnInfoById", R"({"result":"text"})",
         [&](auto& s) { return column(s.GetCustomColumnInfoById(4)); },
         notParsed + "JsonRpc: Key \"Id\" was not parsed: json is not an object"},
        {"wrong list", "EnumerateCustomColumns", R"({"result":{"Id":4}})",
         [&](auto& s) { return columns(s.EnumerateCustomColumns(5)); },
         notParsed + "JsonRpc: Array value is expected."},
        {"wrong new id", "AddCustomColumn", R"({"result":"12"})",
         [](auto& s) { return std::to_string(s.AddCustomColumn(CustomColumnInfo())); },
         "105 JSON-RPC call AddCustomColumn: JsonRpc: Key \"result\" was not parsed: Type is not convertible to int" +
             mayHaveBeenMade},
        {"wrong added account", "AddAccount", R"({"result":[1]})",
         [](auto& s) { return std::to_string(s.AddAccount(AccountInfo(), nullptr, nullptr).Id); },
         "105 JSON-RPC call AddAccount: JsonRpc: Key \"result\" was not parsed: JsonRpc: Key \"Id\" was not parsed: "
         "json is not an object" +
             mayHaveBeenMade},
        {"wrong flag", "IsAutoDeploymentAllowedForPartner", R"({"result":[true]})",
         [](auto& s) { return std::string(s.IsAutoDeploymentAllowedForPartner(3) ? "true" : "false"); },
         notParsed + "JsonRpc: Bool value is expected"},
        {"no answer", "RemoveCustomColumn", nullptr,
         [](auto& s) {
             s.RemoveCustomColumn(4);
             return std::string();
         },
         "211 Protocol error: Method not found: RemoveCustomColumn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Table().Clear();
        if (c.result != nullptr) Table().Answer(c.method, c.result);
        std::string outcome;
        try {
            outcome = c.run(*m_session);
        } catch (const Exception& failure) {
            outcome = std::to_string(failure.Code()) + " " + failure.what();
        }
        EXPECT_EQ(outcome, c.outcome);
        // One request, never a second one after a failure that came with an answer.
        const std::vector<FakeJsonCall> calls = Table().Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, c.method);
    }
}

}  // namespace
