/*
 * Builds CurlHttpRequest objects: each CreateRequest call passes the shared settings pointer, the
 * TLS mode and the pinned keys stored at construction, along with the caller's credentials, time
 * limit and abort flag.
 */
#include "net/http/CurlHttpClient.h"

#include "net/http/CurlHttpRequest.h"

CurlHttpClient::CurlHttpClient(std::shared_ptr<HttpConnectionSettings> settings,
                               std::set<std::string> pinnedPublicKeys, TlsVerificationMode mode)
    : m_settings(std::move(settings)),
      m_pinnedPublicKeys(std::move(pinnedPublicKeys)),
      m_tlsMode(mode) {}

std::unique_ptr<IHttpRequest> CurlHttpClient::CreateRequest(const std::string& user,
                                                            const std::string& password,
                                                            const Fraction& timeLimit,
                                                            bool abortDisabled) {
    // Each request gets its own copy of the pinned-key set, while the settings object stays shared
    // through the pointer.
    return std::make_unique<CurlHttpRequest>(m_settings, m_tlsMode, m_pinnedPublicKeys, user,
                                             password, timeLimit, abortDisabled);
}

std::unique_ptr<IHttpRequest> CurlHttpClient::CreateRequest(const Fraction& timeLimit,
                                                            bool abortDisabled) {
    // An empty m_user makes the request skip basic authentication.
    return CreateRequest(m_user, m_password, timeLimit, abortDisabled);
}
