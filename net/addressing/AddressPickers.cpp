/*
 * Turns an address list text into the one address to connect to. ListedAddresses drops entries
 * without a host. AvailableAddressPicker then measures TLS connections through
 * ReachableAddressesHepler and takes the fastest or the first reached, while FormalAddressPicker
 * chooses without any traffic. CreateAddressPicker builds the measuring picker itself and
 * otherwise calls the factory that SetRemoteAddressPickerFactory stored under a shared mutex, so
 * that factory must be registered before any non-available picker is asked for. PickServerAddress
 * runs a picker and can resolve the chosen host into the final host:port text.
 */
#include "net/addressing/AddressPickers.h"

#include <exception>
#include <mutex>

#include "base/Exception.h"
#include "core/config/NotImplementedException.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/NumberTexts.h"
#include "core/util/RandomSources.h"
#include "core/util/StorageNodeEndpoint.h"
#include "net/addressing/ResolveHost.h"

namespace {

const char* const kAvailablePickerPrefix = "[Available Address Picker] ";

// Function-local statics are built on first use; every read and write of the factory below takes
// this mutex.
std::mutex& RemoteFactoryMutex() {
    static std::mutex mutex;
    return mutex;
}

RemoteAddressPickerFactory& RemoteFactory() {
    static RemoteAddressPickerFactory factory;
    return factory;
}

// The list's addresses; an entry without a host ("", " ", ";;") is none,
// so a list of only such entries is an empty list.
std::vector<NetworkAddress> ListedAddresses(const std::string& addressList) {
    std::vector<NetworkAddress> addresses;
    for (NetworkAddress& address : ParseAddressList(addressList)) {
        // An entry counts only if its host has a character other than a blank or a tab, so " " and
        // the empty hosts of ";;" are dropped.
        if (address.Host.find_first_not_of(" \t") != std::string::npos) {
            addresses.push_back(std::move(address));
        }
    }
    return addresses;
}

// Callers pass only non-empty lists, so size()-1 is never negative.
NetworkAddress RandomAddress(const std::vector<NetworkAddress>& addresses) {
    return addresses[static_cast<size_t>(
        UniformRandomInt(0, static_cast<int64_t>(addresses.size()) - 1))];
}

}  // namespace

std::string AddressPickPolicyToString(int32_t policy) {
    if (policy == FirstAvailable) return "First available";
    if (policy == ClosestAvailable) return "Closest available";
    QUINDLE_ASSERT_TEXT("!\"Undefined address pick policy\"");
    return "Undefined";
}

ReachableAddressMap ReachableAddressesHepler(const std::vector<NetworkAddress>& addresses,
                                             int32_t policy, const ProxySettings& proxy,
                                             int64_t timeoutMilliseconds) {
    ReachableAddressMap reached;
    try {
        // Results arrive in the order their hosts were reached. In the map keyed by seconds,
        // emplace keeps the earlier entry when two hosts took the same time. With FirstAvailable
        // only the first reached host is kept.
        auto results = MeasureConnectionSpeed(addresses, Ssl, policy, &proxy, timeoutMilliseconds);
        ConnectionTestResult result;
        while (results->Next(result)) {
            // A new address built from host and port alone, marked Picked so that Pick logs it as
            // verified.
            NetworkAddress address(result.address.Host, result.address.Port);
            address.Picked = true;
            reached.emplace(result.seconds, address);
            if (policy == FirstAvailable) break;
        }
    } catch (const std::exception& failure) {
        LogRecordStart(LogLevel::Debug)
            << "[ReachableAddressesHepler] An error occurred while measuring connection speed: "
            << failure.what();
    }
    return reached;
}

NetworkAddress AvailableAddressPicker::Pick(const std::string& addressList) {
    LogRecordStart(LogLevel::Debug)
        << kAvailablePickerPrefix << "Started picking address according to '"
        << AddressPickPolicyToString(m_policy) << "' policy out of " << addressList;
    const std::vector<NetworkAddress> addresses = ListedAddresses(addressList);
    if (addresses.empty()) {
        throw SpecificException<105>("Unable to pick available address: no addresses found");
    }
    ReachableAddressMap reached;
    // A single address is never measured; it is entered with zero seconds.
    if (addresses.size() == 1) {
        reached.emplace(0.0, addresses.front());
    } else {
        reached = ReachableAddressesHepler(addresses, m_policy, m_proxy, m_timeoutMilliseconds);
    }
    NetworkAddress picked;
    double seconds = 0;
    // The map's first entry has the fewest seconds. When nothing was reached, a listed address is
    // drawn at random instead of failing.
    if (!reached.empty()) {
        seconds = reached.begin()->first;
        picked = reached.begin()->second;
    } else {
        picked = RandomAddress(addresses);
    }
    const std::string description =
        picked.Picked ? "verified: response time " + DoubleToString(seconds, 4, false, ',') + " sec"
                      : "unverified";
    LogRecordStart(LogLevel::Debug) << kAvailablePickerPrefix << "Picked " << picked.ToString()
                                    << " (" << description << ") out of " << addressList;
    return picked;
}

NetworkAddress FormalAddressPicker::Pick(const std::string& addressList) {
    const std::vector<NetworkAddress> addresses = ListedAddresses(addressList);
    if (addresses.empty()) {
        throw SpecificException<105>("Unable to pick any address: no addresses found");
    }
    // Neither policy makes any traffic here: FirstAvailable takes the first address and
    // ClosestAvailable a random one, since nothing has been measured.
    if (addresses.size() == 1 || m_policy == FirstAvailable) return addresses.front();
    if (m_policy == ClosestAvailable) return RandomAddress(addresses);
    QUINDLE_ASSERT_TEXT("!\"Unknown formal address pick policy!\"");
    return addresses.front();
}

void SetRemoteAddressPickerFactory(RemoteAddressPickerFactory factory) {
    std::lock_guard<std::mutex> lock(RemoteFactoryMutex());
    RemoteFactory() = std::move(factory);
}

std::unique_ptr<IAddressPicker> CreateAddressPicker(bool available, int32_t policy,
                                                    const ProxySettings& proxy) {
    if (available) return std::make_unique<AvailableAddressPicker>(policy, proxy);
    // The factory is copied under the lock and called after the lock is released, so the factory
    // never runs while holding the mutex, and a later replacement does not change this call.
    RemoteAddressPickerFactory factory;
    {
        std::lock_guard<std::mutex> lock(RemoteFactoryMutex());
        factory = RemoteFactory();
    }
    if (!factory) {
        throw NotImplementedException(
            "CreateAddressPicker: the remote address picker of the catalogs is not available");
    }
    return factory(policy, proxy);
}

std::string PickServerAddress(IAddressPicker& picker, const std::string& addressList,
                              bool resolve) {
    NetworkAddress picked = picker.Pick(addressList);
    if (!resolve) return picked.ToString();
    // The lookup is limited by Fraction(10, 1), ten seconds. An IPv6 result "::1" with port "443"
    // becomes "[::1]:443"; without a port the bare host is returned without brackets.
    std::string host = ResolveHostWithTimeout(Fraction(10, 1), picked.Host);
    if (!picked.Port.empty() && host.find(':') != std::string::npos) host = "[" + host + "]";
    return picked.Port.empty() ? host : host + ":" + picked.Port;
}
