#pragma once

#include <cstdint>
#include <string>

#include "core/config/ProxySettings.h"
#include "net/addressing/AddressPickers.h"

// Picks a public address out of a list: private IPv4 literals are dropped
// before anything is measured, and a reached host is taken only when it
// resolves to a public address. "First available" (1) considers the first
// reached candidate alone, "Closest available" (2) all by their time.
class RemoteAddressPicker : public IAddressPicker {
public:
    RemoteAddressPicker(int32_t policy, const ProxySettings& proxy,
                        int64_t timeoutMilliseconds = kConnectionTestTimeoutMilliseconds)
        : m_policy(policy), m_proxy(proxy), m_timeoutMilliseconds(timeoutMilliseconds) {}

    // Throws SpecificException<105> "Unable to pick remote address: no addresses found".
    NetworkAddress Pick(const std::string& addressList) override;

private:
    int32_t m_policy;
    ProxySettings m_proxy;
    int64_t m_timeoutMilliseconds;
};

// Makes CreateAddressPicker give a RemoteAddressPicker when its flag is
// false; called once at start-up.
void RegisterRemoteAddressPicker();
