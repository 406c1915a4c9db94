#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/config/ProxySettings.h"
#include "core/util/IForwardIterator.h"
#include "core/util/Uri.h"

enum ConnectionMethod : int32_t { Plain = 0, Ssl = 1 };

// How a list of addresses is judged: the first one reached, or each one.
enum AddressPickPolicy : int32_t { FirstAvailable = 1, ClosestAvailable = 2 };

enum class ConnectionTestState : int32_t { Pending = 0, Reached = 1, TimedOut = 2, Failed = 3 };

constexpr double kUnreachedSeconds = std::numeric_limits<double>::max();

struct ConnectionTestResult {
    NetworkAddress address;
    ConnectionTestState state = ConnectionTestState::Pending;
    // From the start of the test to the moment the host was reached.
    double seconds = kUnreachedSeconds;
};

constexpr int64_t kConnectionTestTimeoutMilliseconds = 10000;

// Connects to every address at once (TCP, and for Ssl a TLS handshake on
// top), straight or through the proxy, on one event loop of the calling
// thread under one time limit. The results are the reached hosts in the
// order they were reached; with FirstAvailable the test ends at the first.
// A missing port means "443" for Ssl, "80" otherwise. The proxy settings
// must outlive the call. Throws what the proxy's look-up throws.
std::unique_ptr<IForwardIterator<ConnectionTestResult>> MeasureConnectionSpeed(
    const std::vector<NetworkAddress>& addresses, int32_t method, int32_t policy,
    const ProxySettings* proxy, int64_t timeoutMilliseconds = kConnectionTestTimeoutMilliseconds);

// One address under ClosestAvailable; Exception 101 "Failed to test
// connection to host ..." when it is not reached.
ConnectionTestResult TestConnection(
    const NetworkAddress& address, int32_t method, const ProxySettings* proxy,
    int64_t timeoutMilliseconds = kConnectionTestTimeoutMilliseconds);

// The name the management-node list knows it by.
inline ConnectionTestResult MeasureConnectionTime(const NetworkAddress& address, int32_t method,
                                                  const ProxySettings* proxy) {
    return TestConnection(address, method, proxy);
}
