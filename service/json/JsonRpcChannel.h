#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "service/json/JsonRpcClient.h"
#include "service/json/JsonRpcHandlers.h"
#include "service/json/JsonRpcThreadPool.h"

// Queues JSON-RPC calls and runs them on a pool of "JsonRpc" workers. Both
// call forms send the task's visa (empty for Call).
class JsonRpcChannel : public IJsonRpcChannel {
public:
    // Workers connect over the program's HTTP client.
    JsonRpcChannel(std::size_t threadCount, const JsonRpcConnectionSettings& settings);
    // Workers connect through the factory (tests give scripted connections).
    JsonRpcChannel(std::size_t threadCount, JsonRpcThreadPool::ClientFactory clientFactory);

    uint32_t Call(const std::string& method, const Json::Value& params,
                  std::unique_ptr<IJsonRpcResultHandler> handler) override;
    uint32_t CallWithVisa(const std::string& visa, const std::string& method, const Json::Value& params,
                          std::unique_ptr<IJsonRpcVisaResultHandler> handler) override;

private:
    JsonRpcThreadPool m_pool;
};
