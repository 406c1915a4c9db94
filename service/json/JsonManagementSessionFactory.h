#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/logging/BrandingIdentityPair.h"
#include "service/json/JsonManagementServiceSession.h"

// The JSON endpoints of a management server address text, one for each
// address of the list (split at ',' and ';'): its scheme (https when it
// names none), host, port and path, then "/jsonapi". Addresses without a
// host, and repeated ones, are left out.
std::vector<std::string> MakeJsonApiUrls(const std::string& serverAddress);
// The first of them; empty when there is none.
std::string MakeJsonApiUrl(const std::string& serverAddress);

// Builds JSON sessions over the endpoints of the management nodes, in the
// order given (a node that stalled earlier in the process last): no HTTP
// credentials, no proxy, 600 s a request, of which the node may stay
// silent or trickle for one stall (ManagementStallSeconds) at most, five
// attempts a call on a node; the peer is always verified, the branding
// pair trusted beside the system's certificates.
class JsonManagementSessionFactory {
public:
    JsonManagementSessionFactory(std::vector<std::string> urls, BrandingIdentityPair trustedCertificates,
                                 IManagementLoginObserver* observer);
    JsonManagementSessionFactory(std::string url, BrandingIdentityPair trustedCertificates,
                                 IManagementLoginObserver* observer);

    std::unique_ptr<ISoapManagementServiceSession> CreateSessionWithVisa(const std::string& visa);
    std::unique_ptr<ISoapManagementServiceSession> CreateSession();

private:
    std::vector<std::string> m_urls;
    BrandingIdentityPair m_trustedCertificates;
    IManagementLoginObserver* m_observer;
};
