#pragma once

#include <memory>
#include <set>
#include <string>

#include "net/http/HttpConnectionSettings.h"
#include "net/http/IHttpClient.h"
#include "net/http/TlsVerificationMode.h"

// The HTTP client over libcurl: request objects share the settings, the
// TLS mode and the pinned keys (PEM, plain or scrambled).
class CurlHttpClient : public IHttpClient, public IHttpRequestFactory {
public:
    CurlHttpClient(std::shared_ptr<HttpConnectionSettings> settings,
                   std::set<std::string> pinnedPublicKeys, TlsVerificationMode mode);

    std::unique_ptr<IHttpRequest> CreateRequest(const std::string& user,
                                                const std::string& password,
                                                const Fraction& timeLimit,
                                                bool abortDisabled) override;
    // Without credentials.
    std::unique_ptr<IHttpRequest> CreateRequest(const Fraction& timeLimit,
                                                bool abortDisabled) override;

private:
    std::shared_ptr<HttpConnectionSettings> m_settings;
    std::set<std::string> m_pinnedPublicKeys;
    TlsVerificationMode m_tlsMode;
    std::string m_user;
    std::string m_password;
};
