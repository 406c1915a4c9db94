/*
 * Turns the body of one JSON-RPC request into a FakeJsonReply. Answer parses the request and
 * records the call in the shared table, then takes at most one rule for the method and port: some
 * rules answer at once, others only shape how the honest reply goes out. It then authenticates, by
 * credentials for "Login" and by the request's visa otherwise, builds the result from the canned
 * table or the shared cloud, and wraps it with a freshly issued visa. Errors are JSON-RPC error
 * objects sent with HTTP 200.
 */
#include "tests/fakes/FakeJsonApi.h"

#include <json/json.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace {

std::string FakeJsonText(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Every reply carries id 1 whatever the request's id; `data` holds the service's own code, such as
// 1701 or 2100.
Json::Value FakeJsonError(int code, const std::string& message, std::optional<int> data = std::nullopt) {
    Json::Value reply;
    reply["jsonrpc"] = "2.0";
    reply["id"] = 1;
    reply["error"]["code"] = code;
    reply["error"]["message"] = message;
    if (data) reply["error"]["data"] = *data;
    return reply;
}

Json::Value FakeJsonUser(const FakeUser& user) {
    Json::Value json;
    json["Id"] = user.userId;
    json["PartnerId"] = user.partnerId;
    json["RoleId"] = user.roleId;
    json["Name"] = user.userName;
    json["Password"] = Json::Value();
    return json;
}

Json::Value FakeJsonStorageNode(const FakeStorageNode& node) {
    Json::Value json;
    json["Id"] = node.id;
    json["LocationId"] = node.locationId;
    Json::Value& common = json["CommonInfo"];
    common["StorageId"] = node.storageId;
    common["Name"] = node.name;
    common["Host"] = node.host;
    // An empty family is sent as null; user, password and certificate always are.
    common["Family"] = node.family.empty() ? Json::Value() : Json::Value(node.family);
    common["User"] = Json::Value();
    common["Password"] = Json::Value();
    common["CertificateInfo"] = Json::Value();
    // An online node's State is the array ["Online"] and any other state becomes null;
    // UpdateStorageNodeState below reads an array back as online.
    json["StateInfo"]["State"].append(node.state);
    if (node.state != "Online") json["StateInfo"]["State"] = Json::Value();
    json["StateInfo"]["UsedStorage"] = Json::Int64(node.usedStorage);
    json["StateInfo"]["TotalStorage"] = Json::Int64(node.totalStorage);
    json["ModeInfo"] = Json::Value();
    return json;
}

}  // namespace

FakeJsonReply FakeJsonApi::Answer(int port, const std::string& body) {
    Json::Value request;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // Text that is no JSON, or JSON that is no object, gets the parse error and is never recorded.
    if (!reader->parse(body.data(), body.data() + body.size(), &request, &errors) || !request.isObject()) {
        return {false, 200, FakeJsonText(FakeJsonError(-32700, "Parse error"))};
    }
    const std::string method = request["method"].isString() ? request["method"].asString() : std::string();
    const Json::Value& params = request["params"];
    // Recording comes before the rules, so dropped or faulted calls still show in the table.
    m_table.Record(method, params);
    bool withVisa = true;
    int paceMilliseconds = 0;
    int paceKiB = 0;
    FakeAction portAfterwards = FakeAction::Drop;
    std::optional<FakeRule> cut;
    std::optional<FakeRule> rewrite;
    if (const std::optional<FakeRule> rule = m_rules.Take(method, port)) {
        switch (rule->action) {
        case FakeAction::Drop:
            return {true, 0, std::string()};
        case FakeAction::Slow:
            // Waits in 10 ms steps so stopping the server ends the wait early; a rule of 25 sleeps
            // three times, about 30 ms, and the call is then answered as usual.
            for (int waited = 0; waited < rule->number && !m_stopping; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            break;
        case FakeAction::HttpStatus:
            return {false, rule->number, rule->text};
        case FakeAction::Trickle:
            return {false, 200, std::string(), rule->number};
        case FakeAction::Raw:
            return {false, 200, rule->text};
        case FakeAction::Paced:
            paceMilliseconds = rule->number;
            paceKiB = rule->pieces;
            break;
        case FakeAction::NoVisa:
            withVisa = false;
            break;
        case FakeAction::Silence:
        case FakeAction::HangUp:
        case FakeAction::EndHandshakes:
            portAfterwards = rule->action;
            break;
        // Cut, Replace and LongHead only keep the rule for the end, so the call is still
        // authenticated and carried out before its reply is spoiled; scripted faults below answer
        // before any visa check.
        case FakeAction::Cut:
            cut = rule;
            break;
        case FakeAction::Replace:
        case FakeAction::LongHead:
            rewrite = rule;
            break;
        case FakeAction::ServerFault:
            return {false, 200, FakeJsonText(FakeJsonError(-32603, rule->text, rule->number))};
        case FakeAction::ClientFault:
            return {false, 200, FakeJsonText(FakeJsonError(-32602, rule->text))};
        default:
            break;
        }
    }

    std::optional<FakeUser> owner;
    Json::Value result(Json::objectValue);
    if (method == "Login") {
        owner = m_cloud.CheckLogin(params["partner"].asString(), params["username"].asString(),
                                   params["password"].asString());
        // Credentials come from params; a mismatch answers -32603 with data 2100 and no visa.
        if (!owner) return {false, 200, FakeJsonText(FakeJsonError(-32603, "Bad user name or password", 2100))};
        result["result"] = FakeJsonUser(*owner);
    } else {
        // Every other method is authenticated by the request's top-level "visa" member, not one
        // inside params; an owner not found answers 1701.
        owner = m_cloud.VisaOwner(request["visa"].isString() ? request["visa"].asString() : std::string());
        if (!owner) return {false, 200, FakeJsonText(FakeJsonError(-32603, "Authorization error", 1701))};
        // A canned result wins over the built-in handling, even for a method the fake does not
        // know.
        if (std::optional<Json::Value> canned = m_table.Result(method)) {
            result = *canned;
        } else if (method == "EnumerateStorages") {
            // Built-in listings sit under the result's own "result" member, so the reply carries
            // them at result.result.
            Json::Value& list = result["result"] = Json::Value(Json::arrayValue);
            for (const FakeStorage& storage : m_cloud.Storages(params["partnerId"].asInt())) {
                Json::Value json;
                json["Id"] = storage.id;
                json["Name"] = storage.name;
                json["PartnerId"] = storage.partnerId;
                json["LocationId"] = storage.locationId;
                list.append(json);
            }
        } else if (method == "EnumerateStorageNodes") {
            Json::Value& list = result["result"] = Json::Value(Json::arrayValue);
            for (const FakeStorageNode& node : m_cloud.StorageNodes(params["storageId"].asInt())) {
                list.append(FakeJsonStorageNode(node));
            }
        } else if (method == "UpdateStorageNodeState") {
            // An unknown node id is skipped and still answered with an empty result; a State
            // member that is an array means online, any other value offline, and sizes change only
            // when integral.
            if (std::optional<FakeStorageNode> node = m_cloud.StorageNode(params["storageNodeId"].asInt())) {
                const Json::Value& state = params["storageNodeStateInfo"];
                if (state.isMember("State")) node->state = state["State"].isArray() ? "Online" : "Offline";
                if (state["UsedStorage"].isIntegral()) node->usedStorage = state["UsedStorage"].asInt64();
                if (state["TotalStorage"].isIntegral()) node->totalStorage = state["TotalStorage"].asInt64();
                m_cloud.UpdateStorageNode(*node);
            }
        } else if (method != "ReportStorageNodeEnvironment") {
            return {false, 200, FakeJsonText(FakeJsonError(-32601, method))};
        }
    }
    Json::Value reply;
    reply["jsonrpc"] = "2.0";
    reply["id"] = 1;
    reply["result"] = result;
    // The visa is issued even when a Replace rule later swaps the body, and then it is not sent.
    if (withVisa) reply["visa"] = m_cloud.IssueVisa(*owner);
    const bool replaced = rewrite && rewrite->action == FakeAction::Replace;
    std::optional<FakeRule> longHead = replaced ? std::nullopt : rewrite;
    // Replace sends its text with the rule's number as status when positive, else 200; a LongHead
    // rule goes on as longHead with the honest body.
    const int status = replaced && rewrite->number > 0 ? rewrite->number : 200;
    return {false, status, replaced ? rewrite->text : FakeJsonText(reply), 0, paceMilliseconds, paceKiB,
            portAfterwards, cut, longHead};
}
