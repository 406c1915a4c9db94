#pragma once

#include <json/value.h>

#include <string>

// How an operation stub reaches the service: one JSON-RPC call whose
// "result" member lands in `result`.
class IJsonMethodCaller {
public:
    virtual void Call(const std::string& method, const Json::Value& params, Json::Value& result) = 0;
    virtual ~IJsonMethodCaller() = default;
};
