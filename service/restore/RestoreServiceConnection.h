#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/Fraction.h"
#include "core/config/ProxySettings.h"
#include "core/util/StorageNodeEndpoint.h"
#include "service/json/JsonRpcHandlers.h"

// Makes the JSON-RPC channel to a storage node's restore service at
// "https://<picked address><endpoint path>". Each proxy setting gets its
// own address picker, kept for the process: a picker measures through its
// proxy, so one made for another proxy would pick wrongly.
class RestoreServiceConnectionFactory {
public:
    static constexpr const char* kEndpointPath = "/restoreservice/json/v1";
    static constexpr std::size_t kWorkerCount = 4;

    RestoreServiceConnectionFactory(std::string endpointPath, Fraction requestTimeLimit, uint64_t attemptsLimit)
        : m_endpointPath(std::move(endpointPath)),
          m_requestTimeLimit(requestTimeLimit),
          m_attemptsLimit(attemptsLimit) {}
    virtual ~RestoreServiceConnectionFactory() = default;

    // The program's settings: the path above, 180 s a request, 3 attempts.
    static RestoreServiceConnectionFactory Default();

    virtual std::unique_ptr<IJsonRpcChannel> CreateConnection(const StorageNodeEndpoint& endpoint,
                                                              const ProxySettings& proxy) const;
    // The URL CreateConnection connects to.
    std::string EndpointUrl(const StorageNodeEndpoint& endpoint, const ProxySettings& proxy) const;

private:
    std::string m_endpointPath;
    Fraction m_requestTimeLimit;
    uint64_t m_attemptsLimit;
};

// True when the node's restore service answers the GET probe with status
// 200 and the body "OK", exactly. Anything else, a failure or no answer
// within the time limit is false; a failure logs a Warning naming the node.
bool CheckRestoreServiceState(const std::string& nodeAddress, bool useAvailablePicker, const ProxySettings& proxy,
                              std::chrono::seconds timeLimit = std::chrono::seconds(30));

inline bool IsRestoreServiceAvailable(const std::string& nodeAddress, bool useAvailablePicker,
                                      const ProxySettings& proxy) {
    return CheckRestoreServiceState(nodeAddress, useAvailablePicker, proxy);
}
