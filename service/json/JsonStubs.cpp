#include "service/json/JsonStubs.h"

#include "base/Exception.h"
#include "core/logging/MethodExecutionTrace.h"

namespace JsonStub {

Json::Value Call(IJsonMethodCaller& caller, const std::string& method, const Json::Value& params) {
    const MethodExecutionTrace trace(method, "Json", "ManagementService");
    Json::Value result;
    caller.Call(method, params, result);
    return result;
}

int32_t ReadNewId(const Json::Value& result) {
    JsonSerialization::RequireObject(result, "result");
    if (JsonSerialization::FindMember(result, "result") == nullptr) {
        throw Exception("Protocol error: Malformed result", 211);
    }
    return ReadValue<int32_t>(result);
}

}  // namespace JsonStub
