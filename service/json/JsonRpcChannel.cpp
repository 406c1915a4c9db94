/*
 * Turns each call into a JsonRpcTask, queues it on a pool of worker clients, and returns the
 * number that Queue gives back. Only one of the task's two handlers is ever set, matching the call
 * form used.
 */
#include "service/json/JsonRpcChannel.h"

#include <utility>

JsonRpcChannel::JsonRpcChannel(std::size_t threadCount, const JsonRpcConnectionSettings& settings)
    : JsonRpcChannel(threadCount, [settings] { return CreateCurlJsonRpcClient(settings); }) {}

JsonRpcChannel::JsonRpcChannel(std::size_t threadCount, JsonRpcThreadPool::ClientFactory clientFactory)
    : m_pool("JsonRpc", threadCount, std::move(clientFactory)) {}

uint32_t JsonRpcChannel::Call(const std::string& method, const Json::Value& params,
                              std::unique_ptr<IJsonRpcResultHandler> handler) {
    return m_pool.Queue(std::make_unique<JsonRpcTask>(std::string(), method, params, std::move(handler), nullptr));
}

uint32_t JsonRpcChannel::CallWithVisa(const std::string& visa, const std::string& method, const Json::Value& params,
                                      std::unique_ptr<IJsonRpcVisaResultHandler> handler) {
    return m_pool.Queue(std::make_unique<JsonRpcTask>(visa, method, params, nullptr, std::move(handler)));
}
