#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/config/ProxySettings.h"
#include "core/util/Uri.h"
#include "net/addressing/ConnectionTest.h"

// "First available", "Closest available"; "Undefined" (with an assertion)
// for any other value.
std::string AddressPickPolicyToString(int32_t policy);

// Chooses the one address to connect to out of an address list text.
class IAddressPicker {
public:
    virtual NetworkAddress Pick(const std::string& addressList) = 0;
    virtual ~IAddressPicker() = default;
};

// Measures the addresses (TLS handshakes, through the proxy when one is
// set) and takes the first or the closest reached; a random one of the
// list when none is reached. A one-address list is never measured.
class AvailableAddressPicker : public IAddressPicker {
public:
    AvailableAddressPicker(int32_t policy, const ProxySettings& proxy,
                           int64_t timeoutMilliseconds = kConnectionTestTimeoutMilliseconds)
        : m_policy(policy), m_proxy(proxy), m_timeoutMilliseconds(timeoutMilliseconds) {}

    // Throws SpecificException<105> "Unable to pick available address: no
    // addresses found" for a list without addresses.
    NetworkAddress Pick(const std::string& addressList) override;

private:
    int32_t m_policy;
    ProxySettings m_proxy;
    int64_t m_timeoutMilliseconds;
};

// Picks without any network traffic: the first, or a random one for ClosestAvailable.
class FormalAddressPicker : public IAddressPicker {
public:
    explicit FormalAddressPicker(int32_t policy) : m_policy(policy) {}

    // Throws SpecificException<105> "Unable to pick any address: no addresses found".
    NetworkAddress Pick(const std::string& addressList) override;

private:
    int32_t m_policy;
};

// Reached addresses by the seconds they took (first come wins a tie).
using ReachableAddressMap = std::map<double, NetworkAddress>;

// The measuring step: never throws for a failed measurement, it logs it
// and keeps what was reached before.
ReachableAddressMap ReachableAddressesHepler(
    const std::vector<NetworkAddress>& addresses, int32_t policy, const ProxySettings& proxy,
    int64_t timeoutMilliseconds = kConnectionTestTimeoutMilliseconds);

// The picker of the catalog layer, used when the "available" flag is not
// set; that layer registers it at start-up.
using RemoteAddressPickerFactory =
    std::function<std::unique_ptr<IAddressPicker>(int32_t policy, const ProxySettings& proxy)>;
void SetRemoteAddressPickerFactory(RemoteAddressPickerFactory factory);

// An AvailableAddressPicker with the flag, else the catalog layer's remote
// picker; throws NotImplementedException while that one is not registered.
std::unique_ptr<IAddressPicker> CreateAddressPicker(bool available, int32_t policy,
                                                    const ProxySettings& proxy);

// The picker's choice for the list ("host:port", or the host when it has no
// port); with resolve, the host is first looked up (10-second limit) and an
// IPv6 address is put in brackets before a port.
std::string PickServerAddress(IAddressPicker& picker, const std::string& addressList, bool resolve);
