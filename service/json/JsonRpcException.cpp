/*
 * Composes the text of JSON-RPC exceptions: the standard name of the protocol code, when it has
 * one, placed before the server's message.
 */
#include "service/json/JsonRpcException.h"

#include "core/logging/AssertionHook.h"

namespace {

// For example, -32601 with "Foo" gives "Method not found: Foo", and code 5 with "Foo" gives plain
// "Foo".
std::string ComposeJsonRpcText(const std::string& message, int32_t jsonRpcCode) {
    QUINDLE_ASSERT(!message.empty());
    const std::string standard = JsonRpc::StandardErrorText(jsonRpcCode);
    if (standard.empty()) return message;
    if (message.empty()) return standard;
    return standard + ": " + message;
}

}  // namespace

namespace JsonRpc {

// Only the five protocol codes have a name; every other code yields an empty string.
std::string StandardErrorText(int32_t jsonRpcCode) {
    switch (jsonRpcCode) {
        case -32700: return "Parse error";
        case -32600: return "Invalid request";
        case -32601: return "Method not found";
        case -32602: return "Invalid params";
        case -32603: return "Internal error";
        default: return std::string();
    }
}

// The text is composed before the base Exception is built, and the code is kept for JsonRpcCode.
JsonRpcException::JsonRpcException(const std::string& message, int32_t jsonRpcCode)
    : Exception(ComposeJsonRpcText(message, jsonRpcCode), 119), m_jsonRpcCode(jsonRpcCode) {}

}  // namespace JsonRpc
