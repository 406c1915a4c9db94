/*
 * Implements ICommunicationEndpointProvider so that every method throws std::logic_error through
 * Refuse. Any lookup of an endpoint, the gateway, the account nodes or the branding flag then
 * fails the test at the call, and no empty or default answer can pass for a real one.
 */
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "net/management/CommunicationEndpoints.h"

namespace testsupport {

// For work whose endpoint is given: asking a management node for one is a
// fault of the test.
class RefusingEndpointProvider : public ICommunicationEndpointProvider {
public:
    void GetHomeEndpoint(CommunicationEndpoint&) override { Refuse(); }
    void GetGatewayInfo(GatewayInfo&) override { Refuse(); }
    void GetCabsEndpoint(int32_t, CommunicationEndpoint&) override { Refuse(); }
    void GetStorageEndpoint(const std::string&, uint64_t, CommunicationEndpoint&) override { Refuse(); }
    void GetUpdatesEndpoint(CommunicationEndpoint&, std::string&) override { Refuse(); }
    void RequestUpdatePackagesEndpointByBranding(const std::string&, const std::string&,
                                                 CommunicationEndpoint&) override {
        Refuse();
    }
    void GetBrandingEndpoint(CommunicationEndpoint&) override { Refuse(); }
    void GetWebBrandingEndpoint(CommunicationEndpoint&) override { Refuse(); }
    void GetScreenshotsEndpoint(CommunicationEndpoint&) override { Refuse(); }
    // Refuse is [[noreturn]], so this method and IsCustomBrandingEnabled compile without a return
    // statement, and no iterator or flag is ever produced.
    std::unique_ptr<IForwardIterator<std::string>> GetAccountNodes() override { Refuse(); }
    bool IsCustomBrandingEnabled() override { Refuse(); }
    void GetDeviceConfigEndpoint(CommunicationEndpoint&) override { Refuse(); }

private:
    // Static because it reads no state; every override reaches it before touching its output
    // argument.
    [[noreturn]] static void Refuse() { throw std::logic_error("no management node here"); }
};

}  // namespace testsupport
