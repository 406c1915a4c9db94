#pragma once

#include <json/json.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One JSON-RPC call as the fake received it.
struct FakeJsonCall {
    std::string method;
    Json::Value params;  // null when the request had none
};

// The table mode of "/jsonapi": a method mapped to the canned "result"
// member of its reply, so that any operation can be driven without the
// fake knowing it, and the params of every call kept in arrival order for
// the test to check. Shared by the connections of all ports.
class FakeJsonTable {
public:
    // `result` is the reply's whole "result" member as JSON text; a later
    // answer for the same method replaces the earlier one. Throws
    // std::invalid_argument naming the method when the text is no JSON.
    void Answer(const std::string& method, const std::string& result);
    // The canned "result" of a method, if the table has one.
    std::optional<Json::Value> Result(const std::string& method) const;

    void Record(const std::string& method, const Json::Value& params);
    std::vector<FakeJsonCall> Calls() const;
    // The calls as a JSON array of {"method", "params"} objects.
    std::string CallsText() const;

    // Forgets the answers and the calls.
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Json::Value> m_results;
    std::vector<FakeJsonCall> m_calls;
};

// Splits "METHOD=RESULT" (the control path's and the command line's form).
// Throws std::invalid_argument naming what is wrong.
std::pair<std::string, std::string> ParseFakeJsonAnswer(const std::string& text);
