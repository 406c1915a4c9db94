/*
 * A JSON-RPC restore service. Answer parses the body and lets a matching rule short-circuit or
 * delay the call. Under the mutex it then handles Login, checks the visa, and dispatches to a
 * canned list, paged children, a hash check, or an empty Enumerate result. Setters and accessors
 * take the same mutex, and the accessors return copies. Children expects the caller to hold the
 * lock.
 */
#include "tests/fakes/FakeRestoreService.h"

#include <json/json.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace {

std::string FakeRestoreText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // An empty indentation writes the JSON on one line.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Error replies always carry id 1, not the request's id.
FakeJsonReply FakeRestoreError(int code, const std::string& message, std::optional<int> data = std::nullopt) {
    Json::Value reply;
    reply["jsonrpc"] = "2.0";
    reply["id"] = 1;
    reply["error"]["code"] = code;
    reply["error"]["message"] = message;
    if (data) reply["error"]["data"] = *data;
    return {false, 200, FakeRestoreText(reply)};
}

}  // namespace

void FakeRestoreService::SetDevice(const std::string& name, const std::string& password) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceName = name;
    m_devicePassword = password;
}

void FakeRestoreService::SetList(const std::string& method, const Json::Value& items) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lists[method] = items;
}

void FakeRestoreService::SetChildren(int parentNodeId, const Json::Value& nodes, int pageSize) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A page size of 0 or below is stored as 1.
    m_children[parentNodeId] = {nodes, pageSize > 0 ? pageSize : 1};
}

void FakeRestoreService::SetProbe(const Probe& probe) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_probe = probe;
}

// Every later non-Login call gets 405 until a new Login. Visa numbers keep counting up and are
// never reused.
void FakeRestoreService::ExpireVisas() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_visas.clear();
}

std::vector<std::string> FakeRestoreService::ReceivedTokens() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tokens;
}

int FakeRestoreService::Logins() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_logins;
}

FakeRestoreService::Probe FakeRestoreService::ProbeAnswer() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_probe;
}

// Called with m_mutex held by Answer. Every token is recorded, including "" for the first page.
Json::Value FakeRestoreService::Children(const Json::Value& params) {
    const std::string token = params["continuationToken"].isString() ? params["continuationToken"].asString() : "";
    m_tokens.push_back(token);
    Json::Value page(Json::objectValue);
    page["Items"] = Json::Value(Json::arrayValue);
    page["ContinuationToken"] = "";
    const auto found = m_children.find(params["parentNodeId"].asInt());
    if (found == m_children.end()) return page;
    const Json::Value& nodes = found->second.first;
    const int pageSize = found->second.second;
    // Only a "page-N" token picks a page. Any other token, or an unparsable N, gives page 0.
    const int index = token.rfind("page-", 0) == 0 ? std::atoi(token.c_str() + 5) : 0;
    const Json::ArrayIndex first = static_cast<Json::ArrayIndex>(index) * static_cast<Json::ArrayIndex>(pageSize);
    for (Json::ArrayIndex i = first; i < nodes.size() && i < first + static_cast<Json::ArrayIndex>(pageSize); ++i) {
        page["Items"].append(nodes[i]);
    }
    // With 5 nodes and a page size of 2, page 0 returns items 0-1 and "page-1", page 1 returns
    // items 2-3 and "page-2", and page 2 returns item 4 and "", since 6 is not below 5.
    if (first + static_cast<Json::ArrayIndex>(pageSize) < nodes.size()) {
        page["ContinuationToken"] = "page-" + std::to_string(index + 1);
    }
    return page;
}

FakeJsonReply FakeRestoreService::Answer(int port, const std::string& body) {
    Json::Value request;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // Valid JSON that is not an object is also a parse error.
    if (!reader->parse(body.data(), body.data() + body.size(), &request, &errors) || !request.isObject()) {
        return FakeRestoreError(-32700, "Parse error");
    }
    const std::string method = request["method"].isString() ? request["method"].asString() : std::string();
    const Json::Value& params = request["params"];
    // Rules are taken before the lock, so a slow rule does not block other connections.
    if (const std::optional<FakeRule> rule = m_rules.Take("Restore." + method, port)) {
        switch (rule->action) {
        case FakeAction::Drop:
            return {true, 0, std::string()};
        case FakeAction::Slow:
            // Sleeps in 10 ms steps up to the rule's number of milliseconds, stopping early on
            // shutdown. The call then proceeds normally.
            for (int waited = 0; waited < rule->number && !m_stopping; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            break;
        case FakeAction::HttpStatus:
            return {false, rule->number, rule->text};
        case FakeAction::Raw:
            return {false, 200, rule->text};
        case FakeAction::ServerFault:
            return FakeRestoreError(-32603, rule->text, rule->number);
        case FakeAction::ClientFault:
            return FakeRestoreError(-32602, rule->text);
        // Other actions are ignored here.
        default:
            break;
        }
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value reply;
    reply["jsonrpc"] = "2.0";
    // Success replies echo the request's id.
    reply["id"] = request["id"];
    // The payload is nested, so a value ends up at reply.result.result.
    Json::Value& result = reply["result"] = Json::Value(Json::objectValue);
    if (method == "Login") {
        // Counted before the check, so failed logins count too. A successful Login returns its
        // visa at top level with an empty result object.
        ++m_logins;
        if (params["deviceName"].asString() != m_deviceName ||
            params["devicePassword"].asString() != m_devicePassword) {
            return FakeRestoreError(-32603, "Authentication failed", 14002);
        }
        const std::string visa = "restore-visa-" + std::to_string(m_nextVisa++);
        m_visas.insert(visa);
        reply["visa"] = visa;
        return {false, 200, FakeRestoreText(reply)};
    }
    const std::string visa = request["visa"].isString() ? request["visa"].asString() : std::string();
    // Issued visas always start with "restore-visa-", so a missing visa, read as "", never
    // matches.
    if (m_visas.count(visa) == 0) {
        return FakeRestoreError(-32603, "Visa is not valid", 405);
    }
    reply["visa"] = visa;
    // The order decides precedence. SetList can override any Enumerate method but not
    // GetNodeChildren or VerifyEncryptionKeyHash.
    if (method == "GetNodeChildren") {
        result["result"] = Children(params);
    } else if (method == "VerifyEncryptionKeyHash") {
        // True only for the exact string "good-hash".
        result["result"] = params["encryptionKeyHash"].asString() == "good-hash";
    } else if (const auto list = m_lists.find(method); list != m_lists.end()) {
        result["result"] = list->second;
    } else if (method.rfind("Enumerate", 0) == 0) {
        result["result"] = Json::Value(Json::arrayValue);
    } else {
        return FakeRestoreError(-32601, "Method not found");
    }
    return {false, 200, FakeRestoreText(reply)};
}
