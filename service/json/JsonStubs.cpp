/*
 * Runs a JSON-RPC method inside a trace scope and wraps its result in a Reply. It also reads the
 * new id that Add operations return, and builds the rethrow a Reply uses when a changing call's
 * reply cannot be read.
 */
#include "service/json/JsonStubs.h"

#include "base/Exception.h"
#include "core/logging/MethodExecutionTrace.h"
#include "core/util/OtherExceptions.h"

namespace JsonStub {

void Reply::ThrowChangeMayHaveBeenMade(const Exception& failure) const {
    // The failure's code is kept, so callers that branch on codes see the same one; only the text
    // gains the call's scope.
    throw Exception(ChangeMayHaveBeenMadeText(JsonRpcCallScope(m_method), failure.what()), failure.Code());
}

Reply Call(IJsonMethodCaller& caller, const std::string& method, const Json::Value& params) {
    // The trace object lives until Call returns or throws, so it spans the whole caller.Call.
    const MethodExecutionTrace trace(method, "Json", "ManagementService");
    Json::Value result;
    caller.Call(method, params, result);
    return Reply(method, std::move(result));
}

int32_t ReadNewId(const Json::Value& result) {
    JsonSerialization::RequireObject(result, "result");
    if (JsonSerialization::FindMember(result, "result") == nullptr) {
        // An absent member is refused here, because ReadValue would otherwise hand back its
        // default of 0 as if it were an id.
        throw Exception("Protocol error: Malformed result", 211);
    }
    return ReadValue<int32_t>(result);
}

}  // namespace JsonStub
