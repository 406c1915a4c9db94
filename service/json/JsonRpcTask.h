#pragma once

#include <json/value.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "service/json/JsonRpcClient.h"
#include "service/json/JsonRpcHandlers.h"

// One queued call and its handler; completes at most once.
class JsonRpcTask {
public:
    JsonRpcTask(std::string visa, std::string method, Json::Value params,
                std::unique_ptr<IJsonRpcResultHandler> resultHandler,
                std::unique_ptr<IJsonRpcVisaResultHandler> visaHandler);

    uint32_t Id() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    const std::string& Method() const { return m_method; }

    // Runs the call over the connection and tells the handler, logging the
    // "[JsonApiClient] " lines. A handler that throws from OnResult is not
    // told again: it has had its outcome.
    void Run(JsonRpcClient& client);
    // Tells the handler the failure unless it was told already.
    void Fail(std::exception_ptr failure);

private:
    uint32_t m_id = 0;
    std::string m_visa;
    std::string m_method;
    Json::Value m_params;
    std::unique_ptr<IJsonRpcResultHandler> m_resultHandler;
    std::unique_ptr<IJsonRpcVisaResultHandler> m_visaHandler;
    bool m_completed = false;
};
