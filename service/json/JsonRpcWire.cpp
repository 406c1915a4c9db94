#include "service/json/JsonRpcWire.h"

#include <json/reader.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/ILogger.h"
#include "core/logging/LogLevel.h"
#include "core/util/HttpBasics.h"
#include "core/util/JsonTextParse.h"
#include "core/util/OtherExceptions.h"
#include "core/util/RetryableActionException.h"
#include "net/http/TextRequests.h"
#include "model/json/JsonValues.h"
#include "service/json/JsonRpcException.h"

namespace JsonRpc {

const char* const kProtocolKey = "jsonrpc";
const char* const kProtocolVersion = "2.0";
const char* const kMethodKey = "method";
const char* const kParamsKey = "params";
const char* const kIdKey = "id";
const char* const kVisaKey = "visa";
const char* const kResultKey = "result";
const char* const kErrorKey = "error";
const char* const kErrorCodeKey = "code";
const char* const kErrorMessageKey = "message";
const char* const kErrorDataKey = "data";

}  // namespace JsonRpc

namespace {

bool IsSecretMemberName(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A device name signs a device in with its password, so it is kept out of
    // the logs like one.
    for (const char* word : {"password", "token", "visa", "encryptionkey", "devicename"}) {
        if (name.find(word) != std::string::npos) return true;
    }
    return false;
}

// A notification transport carries its credentials (an SMTP password, a
// mail service key) inside its "Parameters" text, whose form the service
// alone knows, so the logs show none of it.
bool IsNotificationTransportMember(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name == "transport";
}

void HideTransportParameters(Json::Value& transport) {
    if (!transport.isObject()) return;
    for (const std::string& name : transport.getMemberNames()) {
        if (name == "Parameters" && !transport[name].isNull()) transport[name] = "***";
    }
}

// A member of the error object read leniently: a missing or mistyped
// member reads as its default rather than hiding the server's failure.
int32_t ReadErrorInt(const Json::Value& error, const char* key, int32_t fallback) {
    const Json::Value* member = error.isObject() ? error.find(key, key + std::char_traits<char>::length(key)) : nullptr;
    if (member == nullptr || !member->isInt()) return fallback;
    return member->asInt();
}

std::string ReadErrorText(const Json::Value& error) {
    const char* const key = JsonRpc::kErrorMessageKey;
    const Json::Value* member =
        error.isObject() ? error.find(key, key + std::char_traits<char>::length(key)) : nullptr;
    if (member == nullptr || !member->isString()) return std::string();
    return member->asString();
}

// A body with neither a length nor chunks: the library takes whatever came
// before the connection ended for the whole of it.
bool RunsToConnectionEnd(const HttpResponse& response) {
    if (response.m_headers.find("content-length") != response.m_headers.end()) return false;
    const auto coding = response.m_headers.find("transfer-encoding");
    return coding == response.m_headers.end() ||
           AsciiLower(coding->second).find("chunked") == std::string::npos;
}

// A body that is a JSON-RPC reply carrying an error object.
bool IsJsonRpcErrorBody(const std::string& body) {
    Json::Value reply;
    std::string errors;
    return ParseJsonText(body, reply, errors) && reply.isObject() && reply[JsonRpc::kErrorKey].isObject();
}

[[noreturn]] void ThrowJsonRpcError(const Json::Value& error) {
    const int32_t code = ReadErrorInt(error, JsonRpc::kErrorCodeKey, 0);
    const std::string message = ReadErrorText(error);
    switch (code) {
        case -32700:
        case -32600:
        case -32601:
        case -32602:
            throw JsonRpc::JsonRpcException(message, code);
        case -32603: {
            const int32_t application = ReadErrorInt(error, JsonRpc::kErrorDataKey, 101);
            if (application == 405) throw Security::AuthenticationHelper::FraudVisaException(message);
            throw Exception(message, application);
        }
        default:
            QUINDLE_ASSERT_TEXT("false");
            throw Exception(message, 101);
    }
}

}  // namespace

Json::Value BuildJsonRpcRequest(const std::string& visa, const std::string& method, const Json::Value& params) {
    Json::Value request(Json::objectValue);
    request[JsonRpc::kProtocolKey] = JsonRpc::kProtocolVersion;
    request[JsonRpc::kVisaKey] = visa;
    request[JsonRpc::kMethodKey] = method;
    request[JsonRpc::kParamsKey] = params;
    request[JsonRpc::kIdKey] = 1;
    return request;
}

Json::Value SendJsonRpcRequest(const Json::Value& request, IHttpRequest& requestObject, const HttpHeaderMap& headers,
                               const std::string& url, const TextRequestOptions& options) {
    const std::string body = JsonSerialization::WriteCompactText(request);
    std::string logged = JsonSerialization::WriteCompactText(RedactJsonRpcBody(request));
    logged.pop_back();
    ProtocolLogger().Log(LogLevel::Debug, "[JsonRpc] POST " + url + " " + logged);
    std::string replyText;
    HttpResponse response;
    // A failure status's body may be the service's own error.
    TextRequestOptions keeping = options;
    keeping.keepFailureBody = true;
    PostTextWithHeaders(requestObject, url, body, headers, replyText, response, keeping);
    return ParseJsonRpcReply(response, replyText);
}

Json::Value ParseJsonRpcReply(const HttpResponse& response, const std::string& body) {
    if (!IsHttpSuccess(response.m_statusCode)) {
        const std::string status = DescribeServiceHttpStatus(response.m_statusCode);
        if (IsJsonRpcErrorBody(body)) throw JsonRpc::ServiceErrorStatusException(status, response.m_statusCode);
        throw Http::HttpException(status, response.m_statusCode);
    }
    Json::Value reply;
    std::string errors;
    if (!ParseJsonText(body, reply, errors, true)) {
        // Only the connection's end ends such a body; one that stops short
        // of its JSON was cut off with the connection, not sent broken.
        if (RunsToConnectionEnd(response) && JsonTextEndsEarly(body)) {
            throw NoConnectionException("The service closed the connection before its answer was complete",
                                        206);
        }
        throw JsonRpc::UnreadableReplyException();
    }
    if (!reply.isObject()) throw SpecificException<106>("Malformed result");
    if (reply.isMember(JsonRpc::kErrorKey)) ThrowJsonRpcError(reply[JsonRpc::kErrorKey]);
    if (!reply.isMember(JsonRpc::kResultKey)) throw SpecificException<106>("Malformed result");
    return reply;
}

Json::Value RedactJsonRpcBody(const Json::Value& body) {
    if (body.isArray()) {
        Json::Value redacted(Json::arrayValue);
        for (const Json::Value& element : body) redacted.append(RedactJsonRpcBody(element));
        return redacted;
    }
    if (!body.isObject()) return body;
    Json::Value redacted(Json::objectValue);
    for (const std::string& name : body.getMemberNames()) {
        const Json::Value& member = body[name];
        redacted[name] = IsSecretMemberName(name) && !member.isNull() ? Json::Value("***") : RedactJsonRpcBody(member);
        if (IsNotificationTransportMember(name)) HideTransportParameters(redacted[name]);
    }
    return redacted;
}
