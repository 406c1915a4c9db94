/*
 * Checks the JSON-RPC wire layer in three ways: how request bodies are written, how
 * `ParseJsonRpcReply` turns an HTTP reply into a result or a typed exception, and how
 * `RedactJsonRpcBody` masks secret values before logging. `ParseOutcome` runs one reply parse on
 * an `HttpResponse` with a set status and framing header. It flattens the result or the caught
 * exception into a `ReplyOutcome`, so one case table can compare the kind, code, message and extra
 * number together. The cross-reader test writes a body to a temporary file and compares it with
 * what jq and python3 print, each only when that tool is present.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "core/util/OtherExceptions.h"
#include "core/util/RetryableActionException.h"
#include "model/json/JsonValues.h"
#include "service/json/JsonRpcException.h"
#include "service/json/JsonRpcWire.h"
#include "tests/support/AssertionRecorder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"

namespace {

// Parses with jsoncpp's `Reader`. A failed parse is recorded as a test failure that shows the
// text, and the value is returned all the same.
Json::Value ParseWireJson(const std::string& text) {
    Json::Value json;
    EXPECT_TRUE(Json::Reader().parse(text, json)) << text;
    return json;
}

// Keys come out in alphabetical order and `id` is 1 in both bodies. An empty visa is still written
// as "" and a null params as null, and each body ends in exactly one line feed.
TEST(JsonRpcWireTest, RequestTextIsCompactSortedWithOneLineFeed) {
    Json::Value params;
    params["partner"] = "P";
    EXPECT_EQ(JsonSerialization::WriteCompactText(BuildJsonRpcRequest("v-1", "Login", params)),
              "{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"Login\",\"params\":{\"partner\":\"P\"},\"visa\":\"v-1\"}\n");
    EXPECT_EQ(JsonSerialization::WriteCompactText(BuildJsonRpcRequest("", "EnumerateAllStorageNodes", Json::Value())),
              "{\"id\":1,\"jsonrpc\":\"2.0\",\"method\":\"EnumerateAllStorageNodes\",\"params\":null,\"visa\":\"\"}\n");
}

// jq and Python's json module read our bodies as we meant them.
TEST(JsonRpcWireTest, IndependentReadersAgreeOnTheBody) {
    Json::Value params;
    // UTF-8 bytes, quotes, a backslash and a tab exercise every kind of escaping that the two
    // outside readers must reproduce byte for byte.
    params["name"] = "caf\xc3\xa9 \"quoted\" \\ tab\t";
    // 5000000000 does not fit in 32 bits, so this checks that 64-bit numbers survive the round
    // trip.
    params["size"] = Json::Int64(5000000000);
    params["list"].append(-1);
    params["none"] = Json::Value();
    const std::string body = JsonSerialization::WriteCompactText(BuildJsonRpcRequest("a-b", "Echo", params));
    const testsupport::TempFolder folder;
    const std::string path = folder / "json_rpc_wire_body.json";
    // Binary mode keeps newline translation from changing the bytes that the readers see.
    std::ofstream(path, std::ios::binary) << body;
    const auto run = testsupport::ShellOutput;
    // jq is run only when the shell finds it; without it this comparison is skipped, not failed.
    if (std::system("command -v jq >/dev/null 2>&1") == 0) {
        // `-S` sorts keys and `-a` escapes non-ASCII, so an equal output shows that our body is
        // already sorted and ASCII-escaped.
        EXPECT_EQ(run("jq -c -S -a . " + path), body);
    }
    // `sort_keys` and the compact separators mirror the body's own form, `json.dumps` escapes
    // non-ASCII by default, and `print` adds the trailing line feed.
    const std::string python = run("python3 -c 'import json,sys; v=json.load(open(sys.argv[1],encoding=\"utf-8\"));"
                                   "print(json.dumps(v,sort_keys=True,separators=(\",\",\":\")))' " +
                                   path);
    // An empty output is taken to mean python3 could not run, so the comparison is skipped.
    if (!python.empty()) {
        EXPECT_EQ(python, body);
    }
}

// `type` names the catch branch that fired, or "reply" on success. `code` is the exception's
// `Code()`. `text` is `what()` or the compact result. `extra` holds the JSON-RPC error number or
// the HTTP status, and is otherwise 0.
struct ReplyOutcome {
    std::string type;
    int32_t code = 0;
    std::string text;
    int32_t extra = 0;
};

// How the reply's body was delimited: by its Content-Length, by chunks, or
// only by the connection's end.
enum class WireFraming { Length, Chunks, ConnectionEnd };

// The reason phrase is set to a made-up "Reason N" so the cases can show that messages never use
// it. Catch clauses are tried in order, so where an exception matches more than one, the earlier
// clause decides the reported kind.
ReplyOutcome ParseOutcome(int32_t status, const std::string& body, WireFraming framing) {
    HttpResponse response;
    response.m_statusCode = status;
    response.m_reasonPhrase = "Reason " + std::to_string(status);
    if (framing == WireFraming::Length) response.m_headers["content-length"] = std::to_string(body.size());
    // The value is written as "Chunked", so the chunked case below expects it to be recognised
    // regardless of case. If it were not, that body would count as ending with the connection and
    // report cut-off instead.
    if (framing == WireFraming::Chunks) response.m_headers["transfer-encoding"] = "Chunked";
    try {
        const Json::Value reply = ParseJsonRpcReply(response, body);
        // Success yields the compact text of the `result` member, which is why expected texts end
        // in "\n".
        return {"reply", 0, JsonSerialization::WriteCompactText(reply["result"]), 0};
    } catch (const NoConnectionException& e) {
        return {"NoConnection", e.Code(), e.what(), 0};
    } catch (const JsonRpc::UnreadableReplyException& e) {
        return {"UnreadableReply", e.Code(), e.what(), e.JsonRpcCode()};
    } catch (const Http::HttpException& e) {
        return {"Http", e.Code(), e.what(), e.Status()};
    } catch (const JsonRpc::JsonRpcException& e) {
        return {"JsonRpc", e.Code(), e.what(), e.JsonRpcCode()};
    } catch (const Security::AuthenticationHelper::FraudVisaException& e) {
        return {"FraudVisa", e.Code(), e.what(), 0};
    } catch (const Exception& e) {
        return {"Exception", e.Code(), e.what(), 0};
    }
}

TEST(JsonRpcWireTest, RepliesTurnIntoResultsOrTheirFailures) {
    // An unclosed run of 1028 brackets, used for the case nested past the reader's depth.
    const std::string kDeepNesting(1028, '[');
    struct Case {
        const char* name;
        int32_t status;
        const char* body;
        ReplyOutcome expected;
        std::vector<std::string> assertions;
        WireFraming framing = WireFraming::Length;
    };
    // A reply cut off by the connection's end reports code 206 and no JSON-RPC number.
    const ReplyOutcome cutOff{"NoConnection", 206, "The service closed the connection before its answer was complete",
                              0};
    // A body that cannot be read carries -32700, the JSON-RPC parse error number, next to code
    // 119.
    const ReplyOutcome unreadable{"UnreadableReply", 119, "Parse error: Unable to parse reply", -32700};
    // HTTP failures give code 219 with the status in `extra`, and a usual name only for known
    // statuses (599 has none). For error -32603, numeric `data` becomes the exception's code (405
    // gives a `FraudVisa` exception), and missing `data` gives 101. Other standard errors map to
    // 119 with a named prefix.
    const Case cases[] = {
        {"result", 200, R"({"result":{"a":1},"visa":"v"})", {"reply", 0, "{\"a\":1}\n", 0}, {}},
        {"null result", 200, R"({"result":null})", {"reply", 0, "null\n", 0}, {}},
        {"comments accepted", 200, "// note\n{\"result\":2}", {"reply", 0, "2\n", 0}, {}},
        // The status by its number and usual name, never the peer's phrase.
        {"HTTP 500 with error body", 500, R"({"error":{"code":-32601,"message":"m"}})",
         {"Http", 219, "The service answered HTTP 500 (Internal Server Error)", 500}, {}},
        {"HTTP 503", 503, "", {"Http", 219, "The service answered HTTP 503 (Service Unavailable)", 503}, {}},
        {"HTTP 502", 502, "", {"Http", 219, "The service answered HTTP 502 (Bad Gateway)", 502}, {}},
        {"HTTP 504", 504, "", {"Http", 219, "The service answered HTTP 504 (Gateway Timeout)", 504}, {}},
        {"HTTP 599", 599, "", {"Http", 219, "The service answered HTTP 599", 599}, {}},
        {"empty body", 200, "", unreadable, {}},
        {"no JSON", 200, "<html>", unreadable, {}},
        {"nested past the reader's depth", 200, kDeepNesting.c_str(), unreadable, {}},
        // Without a length or chunks only the connection's end ends the
        // body: one that stops short of its JSON was cut off.
        {"short, to the connection's end", 200, R"({"result":{"a":[1,)", cutOff, {}, WireFraming::ConnectionEnd},
        {"short in a text", 200, R"({"result":"ab\")", cutOff, {}, WireFraming::ConnectionEnd},
        {"short in a literal", 200, R"({"result":tr)", cutOff, {}, WireFraming::ConnectionEnd},
        {"nothing before the connection's end", 200, "", cutOff, {}, WireFraming::ConnectionEnd},
        {"whole but no JSON, to the connection's end", 200, "<html>", unreadable, {}, WireFraming::ConnectionEnd},
        {"whole but broken, to the connection's end", 200, R"({"result" 1})", unreadable, {},
         WireFraming::ConnectionEnd},
        {"whole, to the connection's end", 200, R"({"result":1})", {"reply", 0, "1\n", 0}, {},
         WireFraming::ConnectionEnd},
        // A chunked body ends with its last chunk, which the library checks.
        {"short, chunked", 200, R"({"result":{"a":[1,)", unreadable, {}, WireFraming::Chunks},
        {"array reply", 200, "[1]", {"Exception", 106, "Malformed result", 0}, {}},
        {"neither result nor error", 200, R"({"jsonrpc":"2.0","id":1})", {"Exception", 106, "Malformed result", 0}, {}},
        {"parse error", 200, R"({"error":{"code":-32700,"message":"m"}})", {"JsonRpc", 119, "Parse error: m", -32700}, {}},
        {"invalid request", 200, R"({"error":{"code":-32600,"message":"m"}})", {"JsonRpc", 119, "Invalid request: m", -32600}, {}},
        {"method not found", 200, R"({"error":{"code":-32601,"message":"m"}})", {"JsonRpc", 119, "Method not found: m", -32601}, {}},
        {"invalid params no message", 200, R"({"error":{"code":-32602}})", {"JsonRpc", 119, "Invalid params", -32602},
         {"!message.empty()"}},
        {"application code", 200, R"({"error":{"code":-32603,"message":"auth","data":1701}})", {"Exception", 1701, "auth", 0}, {}},
        {"application code 0", 200, R"({"error":{"code":-32603,"message":"zero","data":0}})", {"Exception", 0, "zero", 0}, {}},
        {"no data", 200, R"({"error":{"code":-32603,"message":"m"}})", {"Exception", 101, "m", 0}, {}},
        {"fraud visa", 200, R"({"error":{"code":-32603,"message":"fraud","data":405}})", {"FraudVisa", 405, "fraud", 0}, {}},
        {"other code", 200, R"({"error":{"code":-32000,"message":"m"}})", {"Exception", 101, "m", 0}, {"false"}},
        {"error wins over result", 200, R"({"error":{"code":-32601,"message":"m"},"result":1})",
         {"JsonRpc", 119, "Method not found: m", -32601}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records the expressions of any internal assertions hit during the parse. Only the
        // "invalid params no message" and "other code" cases expect one.
        testsupport::AssertionRecorder assertions;
        const ReplyOutcome outcome = ParseOutcome(c.status, c.body, c.framing);
        EXPECT_EQ(outcome.type, c.expected.type);
        EXPECT_EQ(outcome.code, c.expected.code);
        EXPECT_EQ(outcome.text, c.expected.text);
        EXPECT_EQ(outcome.extra, c.expected.extra);
        EXPECT_EQ(assertions.Expressions(), c.assertions);
    }
}

// Keys are matched whatever their case and at any depth, including inside arrays. `visa`,
// `Password`, `EncryptionKey`, `accessToken` and `deviceName` are masked. `userName` is kept, and
// a null `passwordHint` stays null. The output stays key-sorted.
TEST(JsonRpcWireTest, LoggedBodiesHideSecretsAtAnyDepth) {
    const Json::Value body = ParseWireJson(
        R"({"visa":"17-42","params":{"Password":"p","userName":"u","Nested":[{"EncryptionKey":"k","accessToken":"t"}],
            "passwordHint":null,"deviceName":"dev-7"}})");
    EXPECT_EQ(JsonSerialization::WriteCompactText(RedactJsonRpcBody(body)),
              "{\"params\":{\"Nested\":[{\"EncryptionKey\":\"***\",\"accessToken\":\"***\"}],\"Password\":\"***\","
              "\"deviceName\":\"***\",\"passwordHint\":null,\"userName\":\"u\"},\"visa\":\"***\"}\n");
}

}  // namespace
