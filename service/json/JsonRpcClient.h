#pragma once

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <string>

#include "base/Fraction.h"
#include "core/config/ProxySettings.h"
#include "core/logging/BrandingIdentityPair.h"
#include "net/http/HttpConnectionSettings.h"
#include "net/http/HttpHeaderMap.h"
#include "net/http/IHttpClient.h"

inline constexpr int64_t kDefaultMaxJsonRpcReplyBytes = 256 * 1024 * 1024;

// What one JSON-RPC connection is built from.
struct JsonRpcConnectionSettings {
    std::string url;
    std::string httpUser;
    std::string httpPassword;
    ProxySettings proxy;
    Fraction timeLimit{600, 1};
    // Further attempts after a failed first one (0: one attempt only).
    uint64_t attemptsLimit = 0;
    // Certificates trusted beside the system's store; the peer's chain and
    // host name are always checked.
    BrandingIdentityPair trustedCertificates;
    // The low-speed limit of every call (HttpConnectionSettings).
    int64_t stallSeconds = kDefaultStallSeconds;
    int64_t lowSpeedBytes = kDefaultLowSpeedBytes;
    // The TCP connect and the TLS handshake together.
    int64_t connectSeconds = 10;
    // A larger reply fails the call: room for listings of many thousand
    // records, not for a peer that never stops.
    int64_t maxReplyBytes = kDefaultMaxJsonRpcReplyBytes;
    // Above 0: the management nodes' stall rule (HttpRequest::SetStallRule)
    // with this floor replaces the low-speed limit above.
    int64_t replyFloorBytesPerSecond = 0;
};

// One connection to one JSON-RPC endpoint, used by one thread at a time.
// A call runs the exchange inside the retry template; only failures that
// may be tried again (a connection that was never made, or any lost
// connection of a method that is safe to repeat) are retried, with a
// doubling wait.
class JsonRpcClient {
public:
    JsonRpcClient(std::string url, std::unique_ptr<IHttpRequest> requestObject, uint64_t attemptsLimit);
    JsonRpcClient(const JsonRpcClient&) = delete;
    JsonRpcClient& operator=(const JsonRpcClient&) = delete;
    virtual ~JsonRpcClient() = default;

    // Without a visa: result gets the reply's "result".
    void Call(const std::string& method, const Json::Value& params, Json::Value& result);
    // With a visa: newVisa gets the reply's "visa", empty when it has none.
    void CallWithVisa(const std::string& visa, const std::string& method, const Json::Value& params,
                      Json::Value& result, std::string& newVisa);

    const std::string& Url() const { return m_url; }
    // Replies above this size fail the call.
    void SetMaxReplyBytes(int64_t bytes) { m_maxReplyBytes = bytes; }
    // Holds replies to the management nodes' stall rule with this floor; 0:
    // the low-speed limit alone.
    void SetReplyFloor(int64_t bytesPerSecond) { m_replyFloorBytesPerSecond = bytesPerSecond; }

private:
    Json::Value Exchange(const std::string& visa, const std::string& method, const Json::Value& params);

    std::string m_url;
    uint64_t m_attemptsLimit;
    int64_t m_maxReplyBytes = kDefaultMaxJsonRpcReplyBytes;
    int64_t m_replyFloorBytesPerSecond = 0;
    std::unique_ptr<IHttpRequest> m_requestObject;
    HttpHeaderMap m_headers;
};

// A connection over the program's libcurl client.
std::unique_ptr<JsonRpcClient> CreateCurlJsonRpcClient(const JsonRpcConnectionSettings& settings);

// Whether a failed transfer may be tried again for this method: a
// connection that was never made (the request surely did not leave), or a
// read-only method that may run twice without harm.
bool MayRetryJsonRpcCall(const std::string& method, const std::exception& failure);
// Methods that change nothing on the server (Get..., Enumerate..., Login...,
// Verify...).
bool IsRepeatableJsonRpcMethod(const std::string& method);
// "JSON-RPC call " and the method: how a failure names the call.
std::string JsonRpcCallScope(const std::string& method);
