#pragma once

#include <json/value.h>

#include <string>

#include "net/http/HttpHeaderMap.h"
#include "net/http/HttpResponse.h"
#include "net/http/IHttpClient.h"
#include "net/http/TextRequests.h"

// The wire form of one JSON-RPC exchange: the request object, its compact
// text, and the rules that turn an HTTP reply into the reply object or the
// program's exception.
namespace JsonRpc {

extern const char* const kProtocolKey;         // "jsonrpc"
extern const char* const kProtocolVersion;     // "2.0"
extern const char* const kMethodKey;           // "method"
extern const char* const kParamsKey;           // "params"
extern const char* const kIdKey;               // "id"
extern const char* const kVisaKey;             // "visa"
extern const char* const kResultKey;           // "result"
extern const char* const kErrorKey;            // "error"
extern const char* const kErrorCodeKey;        // "code"
extern const char* const kErrorMessageKey;     // "message"
extern const char* const kErrorDataKey;        // "data"

}  // namespace JsonRpc

// {"id":1,"jsonrpc":"2.0","method":...,"params":...,"visa":...}; the visa
// member is always there, empty for calls without one.
Json::Value BuildJsonRpcRequest(const std::string& visa, const std::string& method, const Json::Value& params);

// Posts the request's compact text (with no headers of its own) and parses
// the reply. Transfer failures of the HTTP client pass through; the options
// say whether it goes out once at most and how large a reply may be.
Json::Value SendJsonRpcRequest(const Json::Value& request, IHttpRequest& requestObject, const HttpHeaderMap& headers,
                               const std::string& url, const TextRequestOptions& options = TextRequestOptions());

// The reply object, or: Http::HttpException for an unsuccessful status
// (ServiceErrorStatusException when its body is a JSON-RPC error; its
// text is the status's all the same);
// JsonRpcException -32700 "Unable to parse reply" for a body that is no
// JSON object; JsonRpcException for the protocol codes -32700..-32602;
// FraudVisaException for application code 405; Exception with the
// application code ("data", else 101) for -32603 and with 101 for other
// codes; SpecificException<106> "Malformed result" without "result".
Json::Value ParseJsonRpcReply(const HttpResponse& response, const std::string& body);

// The body as the logs may show it: the values of members whose names
// contain "password", "token", "visa", "encryptionkey" or "devicename" (any
// letter case) replaced by "***", at any depth, and so is the "Parameters"
// text of a notification transport (a member named "transport").
Json::Value RedactJsonRpcBody(const Json::Value& body);
