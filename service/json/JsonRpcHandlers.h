#pragma once

#include <json/value.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

// The outcome of a queued call, told once: OnResult or OnFailure, on a
// worker thread (or on the caller's thread when the channel can run
// nothing). Handlers do their own locking.
class IJsonRpcResultHandler {
public:
    virtual void OnResult(const Json::Value& result) = 0;
    virtual void OnFailure(std::exception_ptr failure) = 0;
    virtual ~IJsonRpcResultHandler() = default;
};

class IJsonRpcVisaResultHandler {
public:
    virtual void OnResult(const Json::Value& result, const std::string& visa) = 0;
    virtual void OnFailure(std::exception_ptr failure) = 0;
    virtual ~IJsonRpcVisaResultHandler() = default;
};

// Queues calls; their outcomes reach only the handlers.
class IJsonRpcChannel {
public:
    virtual uint32_t Call(const std::string& method, const Json::Value& params,
                          std::unique_ptr<IJsonRpcResultHandler> handler) = 0;
    virtual uint32_t CallWithVisa(const std::string& visa, const std::string& method, const Json::Value& params,
                                  std::unique_ptr<IJsonRpcVisaResultHandler> handler) = 0;
    virtual ~IJsonRpcChannel() = default;
};
