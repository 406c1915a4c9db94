#pragma once

#include <memory>
#include <string>

#include "core/logging/BrandingIdentityPair.h"
#include "service/json/JsonManagementServiceSession.h"

// The JSON endpoint of a management server address: the first address's
// scheme (https when it names none), host and port, then "/jsonapi", so
// that SOAP and JSON reach the same node.
std::string MakeJsonApiUrl(const std::string& serverAddress);

// Builds JSON sessions to one endpoint: no HTTP credentials, no proxy,
// 600 s a request, five attempts a call; the peer is always verified, the
// branding pair trusted beside the system's certificates.
class JsonManagementSessionFactory {
public:
    JsonManagementSessionFactory(std::string url, BrandingIdentityPair trustedCertificates,
                                 IManagementLoginObserver* observer);

    std::unique_ptr<ISoapManagementServiceSession> CreateSessionWithVisa(const std::string& visa);
    std::unique_ptr<ISoapManagementServiceSession> CreateSession();

private:
    std::string m_url;
    BrandingIdentityPair m_trustedCertificates;
    IManagementLoginObserver* m_observer;
};
