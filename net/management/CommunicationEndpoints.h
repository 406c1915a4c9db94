/*
 * Declares the provider through which callers get the endpoints a device talks to, together with
 * the node kinds and the gateway data it hands out. Callers pass their own endpoint and gateway
 * objects for the provider to fill.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/IForwardIterator.h"
#include "core/util/StorageNodeEndpoint.h"
#include "core/util/Uri.h"

// One endpoint a device talks to; OptionBits is the TLS mode (4: the
// CertificatePin is pinned).
using CommunicationEndpoint = StorageNodeEndpoint;

// The kinds of node a "storage_batch" reply names; the value is also the
// bit of the kind's refresh flag.
enum class NodeType : int32_t {
    Home = 0,
    Cabs = 1,
    Branding = 2,
    Updates = 3,
    Gateway = 4,
    WebBranding = 5,
    DeviceConfig = 6,
    Screenshots = 7,
};
// Must stay one above the largest NodeType value: the service's refresh-flag array and its loop
// over kinds are sized and bounded by it, and with Screenshots at 7 that gives 8.
inline constexpr int32_t kNodeTypeCount = 8;

// Filled as a whole by GetGatewayInfo; the HTTP gateway addresses come both as one address and as
// a single text.
struct GatewayInfo {
    std::string Id;
    NetworkAddress GatewayAddress;
    NetworkAddress HttpGatewayAddress;
    std::string HttpGatewayAddressList;
};

class ICommunicationEndpointProvider {
public:
    virtual void GetHomeEndpoint(CommunicationEndpoint& endpoint) = 0;
    virtual void GetGatewayInfo(GatewayInfo& gateway) = 0;
    virtual void GetCabsEndpoint(int32_t unused, CommunicationEndpoint& endpoint) = 0;
    virtual void GetStorageEndpoint(const std::string& storageGuid, uint64_t attemptsLimit,
                                    CommunicationEndpoint& endpoint) = 0;
    // The highest allowed version is handed out along with the updates endpoint.
    virtual void GetUpdatesEndpoint(CommunicationEndpoint& endpoint, std::string& maxAllowedVersion) = 0;
    virtual void RequestUpdatePackagesEndpointByBranding(const std::string& application,
                                                         const std::string& brand,
                                                         CommunicationEndpoint& endpoint) = 0;
    virtual void GetBrandingEndpoint(CommunicationEndpoint& endpoint) = 0;
    virtual void GetWebBrandingEndpoint(CommunicationEndpoint& endpoint) = 0;
    virtual void GetScreenshotsEndpoint(CommunicationEndpoint& endpoint) = 0;
    // The iterator returned is owned by the caller.
    virtual std::unique_ptr<IForwardIterator<std::string>> GetAccountNodes() = 0;
    virtual bool IsCustomBrandingEnabled() = 0;
    virtual void GetDeviceConfigEndpoint(CommunicationEndpoint& endpoint) = 0;
    virtual ~ICommunicationEndpointProvider() = default;
};
