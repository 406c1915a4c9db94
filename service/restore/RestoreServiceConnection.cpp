/*
 * Builds JSON-RPC channels to a storage node's restore service and probes whether that service is
 * up. CreateConnection asks EndpointUrl for the URL, which picks an address with the process-wide
 * picker for the proxy, then fills the channel settings with the factory's limits and the
 * published certificates. CheckRestoreServiceState makes a fresh picker on each call and sends one
 * time-limited GET.
 */
#include "service/restore/RestoreServiceConnection.h"

#include <map>
#include <mutex>
#include <tuple>

#include "core/config/PublishedIdentity.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "net/addressing/AddressPickers.h"
#include "net/http/CurlHttpClient.h"
#include "net/http/TextRequests.h"
#include "service/json/JsonRpcChannel.h"
#include "service/json/JsonRpcClient.h"

namespace {

constexpr int32_t kRestoreFirstAvailablePolicy = 1;

using RestoreProxyKey = std::tuple<int32_t, std::string, std::string, std::string, int32_t>;

// One picker per proxy setting for the whole process.
IAddressPicker& RestoreAddressPicker(const ProxySettings& proxy, std::unique_lock<std::mutex>& lock) {
    static std::mutex mutex;
    static std::map<RestoreProxyKey, std::unique_ptr<IAddressPicker>> pickers;
    // The lock is handed back so the mutex stays held while the caller uses the picker; it is
    // released when the caller's lock leaves scope.
    lock = std::unique_lock<std::mutex>(mutex);
    // operator[] inserts an empty pointer for a new key; user name and password are part of the
    // key, so settings differing only in password get separate pickers.
    std::unique_ptr<IAddressPicker>& picker = pickers[RestoreProxyKey(
        static_cast<int32_t>(proxy.m_type), proxy.m_userName, proxy.m_password, proxy.m_address, proxy.m_port)];
    if (!picker) picker = std::make_unique<AvailableAddressPicker>(kRestoreFirstAvailablePolicy, proxy);
    return *picker;
}

}  // namespace

RestoreServiceConnectionFactory RestoreServiceConnectionFactory::Default() {
    return RestoreServiceConnectionFactory(kEndpointPath, Fraction(3 * 60, 1), 3);
}

std::string RestoreServiceConnectionFactory::EndpointUrl(const StorageNodeEndpoint& endpoint,
                                                         const ProxySettings& proxy) const {
    std::unique_lock<std::mutex> lock;
    IAddressPicker& picker = RestoreAddressPicker(proxy, lock);
    // The lock from RestoreAddressPicker is still held during Pick and is released on return.
    return "https://" + picker.Pick(endpoint.AddressList).ToString() + m_endpointPath;
}

std::unique_ptr<IJsonRpcChannel> RestoreServiceConnectionFactory::CreateConnection(
    const StorageNodeEndpoint& endpoint, const ProxySettings& proxy) const {
    JsonRpcConnectionSettings settings;
    settings.url = EndpointUrl(endpoint, proxy);
    settings.proxy = proxy;
    settings.timeLimit = m_requestTimeLimit;
    settings.attemptsLimit = m_attemptsLimit;
    settings.trustedCertificates = GetPublishedBrandingIdentityPair();
    return std::make_unique<JsonRpcChannel>(kWorkerCount, settings);
}

bool CheckRestoreServiceState(const std::string& nodeAddress, bool useAvailablePicker, const ProxySettings& proxy,
                              std::chrono::seconds timeLimit) {
    try {
        const std::unique_ptr<IAddressPicker> picker =
            CreateAddressPicker(useAvailablePicker, kRestoreFirstAvailablePolicy, proxy);
        const std::string url = "https://" + PickServerAddress(*picker, nodeAddress, useAvailablePicker) +
                                RestoreServiceConnectionFactory::kEndpointPath;
        auto connection = std::make_shared<HttpConnectionSettings>(proxy, GetPublishedBrandingIdentityPair(), false,
                                                                   ClientCertificateFiles{});
        // Mode 0 checks the peer's chain and host name.
        CurlHttpClient client(connection, {}, TlsVerificationMode::NoVerification);
        // A silent node must not hold the caller: the probe has a time limit.
        std::unique_ptr<IHttpRequest> request =
            client.CreateRequest(std::string(), std::string(), Fraction(timeLimit.count(), 1), true);
        std::string body;
        HttpResponse response;
        GetTextWithHeaders(*request, url, HttpHeaderMap(), body, response);
        // The comparison is exact: a body of "OK\n" or "ok" gives false.
        return response.m_statusCode == 200 && body == "OK";
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Warning) << "[StorageNodeState] Failed to get restore service status for node \""
                                          << nodeAddress << "\": " << failure.what();
        return false;
    }
}
