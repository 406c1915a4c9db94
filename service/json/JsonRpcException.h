#pragma once

#include <cstdint>
#include <string>

#include "base/Exception.h"
#include "core/util/OtherExceptions.h"

namespace JsonRpc {

// A failure of the JSON-RPC layer itself (code 119): the standard text of
// the JSON-RPC code, ": " and the server's message; either alone when the
// other is empty.
class JsonRpcException : public Exception {
public:
    JsonRpcException(const std::string& message, int32_t jsonRpcCode);
    int32_t JsonRpcCode() const { return m_jsonRpcCode; }

private:
    int32_t m_jsonRpcCode;
};

// A reply that does not parse as JSON, read whole: "Parse error: Unable to
// parse reply" (-32700), told apart from a service's own -32700 about our
// request. The service answered, so a change it was asked for may have
// been made.
class UnreadableReplyException : public JsonRpcException {
public:
    UnreadableReplyException() : JsonRpcException("Unable to parse reply", -32700) {}
};

// An HTTP failure status whose body is a JSON-RPC error: the service's own
// account of the failure, which no gateway sends. Its text and status are
// those of any failure status.
class ServiceErrorStatusException : public Http::HttpException {
public:
    using Http::HttpException::HttpException;
};

// "Parse error" for -32700 ... "Internal error" for -32603; empty otherwise.
std::string StandardErrorText(int32_t jsonRpcCode);

}  // namespace JsonRpc
