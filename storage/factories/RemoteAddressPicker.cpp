/*
 * Chooses one address from a text list, for the address-picker factory. Private IPv4 literals are
 * filtered out first, and the remaining candidates are measured by the policy. The first measured
 * entry marked picked whose host resolves to a public address is returned.
 */
#include "storage/factories/RemoteAddressPicker.h"

#include "base/Exception.h"
#include "base/Fraction.h"
#include "core/logging/LogRecord.h"
#include "core/logging/NetworkShares.h"
#include "core/util/StorageNodeEndpoint.h"
#include "net/addressing/ResolveHost.h"

namespace {

[[noreturn]] void FailRemoteAddressPick() {
    throw SpecificException<105>("Unable to pick remote address: no addresses found");
}

}  // namespace

NetworkAddress RemoteAddressPicker::Pick(const std::string& addressList) {
    std::vector<NetworkAddress> candidates;
    for (const NetworkAddress& address : ParseAddressList(addressList)) {
        if (!IsPrivateIPv4Address(address.Host)) candidates.push_back(address);
    }
    // If no public literal is left, nothing is measured at all.
    if (candidates.empty()) FailRemoteAddressPick();
    LogRecordStart(LogLevel::Debug) << "[Remote Address Picker] Started picking address according to '"
                                    << AddressPickPolicyToString(m_policy) << "' policy out of " << addressList;
    const ReachableAddressMap reached = ReachableAddressesHepler(candidates, m_policy, m_proxy, m_timeoutMilliseconds);
    // Entries are tried in the map's order; the measured time itself is not used here.
    for (const auto& [seconds, address] : reached) {
        (void)seconds;
        if (!address.Picked) continue;
        const std::string resolved = ResolveHostWithTimeout(Fraction(10, 1), address.Host);
        // A reached name that resolves to a private address is skipped, and the next picked entry
        // is tried.
        if (IsPrivateIPv4Address(resolved)) continue;
        LogRecordStart(LogLevel::Debug) << "[Remote Address Picker] Picked " << address.ToString() << "  out of "
                                        << addressList;
        return address;
    }
    // Reached when no entry was picked or every picked one resolved to a private address.
    FailRemoteAddressPick();
}

void RegisterRemoteAddressPicker() {
    SetRemoteAddressPickerFactory([](int32_t policy, const ProxySettings& proxy) -> std::unique_ptr<IAddressPicker> {
        return std::make_unique<RemoteAddressPicker>(policy, proxy);
    });
}
