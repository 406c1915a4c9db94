#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "tests/fakes/FakeCloud.h"
#include "tests/fakes/FakeJsonTable.h"
#include "tests/fakes/FakeRules.h"

// What the fake sends for one "/jsonapi" request.
struct FakeJsonReply {
    bool drop = false;  // close the connection without an answer
    int status = 200;
    std::string body;
    int trickleMilliseconds = 0;  // > 0: a 200 head, then a body byte each time (FakeTrickle)
    int paceMilliseconds = 0;     // > 0: the body and blanks after it, 1 KiB each time
    int paceKiB = 0;              // the blanks after the body
    // What the port does once this reply is sent: Silence, HangUp or
    // EndHandshakes (FakeServer); anything else: it goes on serving.
    FakeAction portAfterwards = FakeAction::Drop;
    // Set: the call is carried out and its reply ends early (FakeServer::SendCutReply).
    std::optional<FakeRule> cut = std::nullopt;
    // Set: the call is carried out and its reply goes out with a long head line (FakeLongHeadReply).
    std::optional<FakeRule> longHead = std::nullopt;
};

// The management service's JSON-RPC endpoint over the same cloud and rules
// as the SOAP one: "Login", "EnumerateStorages", "EnumerateStorageNodes",
// "UpdateStorageNodeState" and "ReportStorageNodeEnvironment"; any other
// method is "Method not found". Every reply renews the visa; an unknown
// visa answers application code 1701. Rules name the JSON method: drop,
// slow:MS, trickle:MS, pace:MS:KIB (an honest reply that keeps flowing for
// a while: the answer, then KIB KiB of blanks, 1 KiB every MS ms), http:STATUS[:BODY], raw:BODY (sent as it is), no-visa,
// silence, hang-up and end-handshakes (the answer with "Connection: close",
// the port turned so before it leaves),
// cut:POINT:ENDING (the call carried out, its reply ended early),
// replace:BODY (the call carried out, BODY sent as its reply),
// answer:STATUS:BODY (the same with the HTTP status STATUS),
// long-head:{status|header}:BYTES (the call carried out, its reply's
// status line or an added header line BYTES long),
// server-fault:CODE:TEXT (code -32603 with CODE as "data") and
// client-fault:TEXT (code -32602). In table mode a method with a canned
// result in the table (any method but "Login") is answered with it once
// the visa is known; the table keeps the method and params of every
// request that parses, whatever the answer.
class FakeJsonApi {
public:
    FakeJsonApi(FakeCloud& cloud, FakeRules& rules, FakeJsonTable& table, const std::atomic<bool>& stopping)
        : m_cloud(cloud), m_rules(rules), m_table(table), m_stopping(stopping) {}

    FakeJsonReply Answer(int port, const std::string& body);

private:
    FakeCloud& m_cloud;
    FakeRules& m_rules;
    FakeJsonTable& m_table;
    const std::atomic<bool>& m_stopping;
};
