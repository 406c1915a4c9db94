/*
 * Runs JSON-RPC calls over one HTTP request object and retries only the failures it judges safe to
 * repeat. Call and CallWithVisa both go through Exchange. Exchange builds and posts the request
 * inside RunRetryable. A failure that MayRetryJsonRpcCall rejects is wrapped in JsonRpcNoRetry,
 * which is not a RetryableActionException, so it leaves the retry loop; Exchange then rethrows the
 * original failure. CreateCurlJsonRpcClient turns JsonRpcConnectionSettings into connection
 * settings, a request object and a client, and then sets its reply limits.
 */
#include "service/json/JsonRpcClient.h"

#include <exception>
#include <utility>

#include "core/util/RetryableAction.h"
#include "core/util/RetryableActionException.h"
#include "net/http/CurlHttpClient.h"
#include "net/http/ConnectionNotMadeException.h"
#include "service/json/JsonRpcWire.h"

namespace {

// Carries a failure out of the retry template unretried.
struct JsonRpcNoRetry {
    // Holds the original exception, so the caller sees its real type once it is unwrapped.
    std::exception_ptr failure;
};

// Passing 0 as rfind's start matches only at position 0, and the match is case-sensitive:
// "GetUser" matches "Get", but "ForgetUser" and "getUser" do not.
bool JsonRpcMethodStartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

bool IsRepeatableJsonRpcMethod(const std::string& method) {
    for (const char* prefix :
         {"Get", "Enumerate", "Login", "Authenticate", "Is", "Check", "Find", "Search", "Verify"}) {
        if (JsonRpcMethodStartsWith(method, prefix)) return true;
    }
    return false;
}

std::string JsonRpcCallScope(const std::string& method) { return "JSON-RPC call " + method; }

// Only a NoConnectionException qualifies; HTTP statuses, parse errors and server errors are never
// retried. For example, a lost connection during "SetName" is retried only if the request never
// left.
bool MayRetryJsonRpcCall(const std::string& method, const std::exception& failure) {
    if (dynamic_cast<const NoConnectionException*>(&failure) == nullptr) return false;
    return RequestNeverLeft(failure) || IsRepeatableJsonRpcMethod(method);
}

JsonRpcClient::JsonRpcClient(std::string url, std::unique_ptr<IHttpRequest> requestObject, uint64_t attemptsLimit)
    : m_url(std::move(url)), m_attemptsLimit(attemptsLimit), m_requestObject(std::move(requestObject)) {}

void JsonRpcClient::Call(const std::string& method, const Json::Value& params, Json::Value& result) {
    // An empty visa stands for a call without one. ParseJsonRpcReply throws when "result" is
    // missing, so this lookup always finds a member.
    result = Exchange(std::string(), method, params)[JsonRpc::kResultKey];
}

void JsonRpcClient::CallWithVisa(const std::string& visa, const std::string& method, const Json::Value& params,
                                 Json::Value& result, std::string& newVisa) {
    Json::Value reply = Exchange(visa, method, params);
    const Json::Value& replyVisa = reply[JsonRpc::kVisaKey];
    // A visa that is missing or not a string leaves newVisa empty.
    newVisa = replyVisa.isString() ? replyVisa.asString() : std::string();
    result = std::move(reply[JsonRpc::kResultKey]);
}

Json::Value JsonRpcClient::Exchange(const std::string& visa, const std::string& method, const Json::Value& params) {
    // Each attempt rebuilds the request and options from scratch, so a retry sends the same body.
    const auto attempt = [&]() -> Json::Value {
        try {
            // A method that changes something must not be sent twice behind
            // the retry rules' back.
            TextRequestOptions options;
            options.sendOnce = !IsRepeatableJsonRpcMethod(method);
            options.maxReplyBytes = m_maxReplyBytes;
            options.stallRuleFloorBytesPerSecond = m_replyFloorBytesPerSecond;
            return SendJsonRpcRequest(BuildJsonRpcRequest(visa, method, params), *m_requestObject, m_headers, m_url,
                                      options);
        } catch (const RetryableActionException& failure) {
            // Rethrowing keeps the RetryableActionException, so the retry template may attempt the
            // call again.
            if (MayRetryJsonRpcCall(method, failure)) throw;
            // current_exception keeps the caught failure's dynamic type for the rethrow below.
            throw JsonRpcNoRetry{std::current_exception()};
        }
    };
    try {
        // m_attemptsLimit counts the attempts after the first one, so 0 means a single attempt.
        return RunRetryable<RetryableActionException>(attempt, NoRetryHook{}, m_attemptsLimit);
    } catch (const JsonRpcNoRetry& stop) {
        std::rethrow_exception(stop.failure);
    }
}

std::unique_ptr<JsonRpcClient> CreateCurlJsonRpcClient(const JsonRpcConnectionSettings& settings) {
    // The proxy and trusted certificates come from the settings; no client certificate files are
    // given.
    auto connection = std::make_shared<HttpConnectionSettings>(settings.proxy, settings.trustedCertificates, false,
                                                               ClientCertificateFiles{});
    connection->m_stallTimeout = settings.stallSeconds;
    connection->m_lowSpeedBytes = settings.lowSpeedBytes;
    connection->m_connectTimeout = settings.connectSeconds;
    // Mode 0 still checks the chain and the host name in our client.
    CurlHttpClient client(connection, {}, TlsVerificationMode::NoVerification);
    // The request object carries the HTTP credentials and the time limit. The client itself is a
    // local that ends with this function.
    auto rpc = std::make_unique<JsonRpcClient>(
        settings.url, client.CreateRequest(settings.httpUser, settings.httpPassword, settings.timeLimit, true),
        settings.attemptsLimit);
    // The constructor takes only the URL, the request object and the attempt limit, so the reply
    // limits are applied here.
    rpc->SetMaxReplyBytes(settings.maxReplyBytes);
    rpc->SetReplyFloor(settings.replyFloorBytesPerSecond);
    return rpc;
}
