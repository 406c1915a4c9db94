#pragma once

#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "base/Fraction.h"
#include "net/http/CurlEasyHandle.h"
#include "net/http/HttpConnectionSettings.h"
#include "net/http/IHttpClient.h"
#include "net/http/TlsContextSetup.h"
#include "net/http/TlsVerificationMode.h"

// One request object over one library handle, made at the first transfer
// and kept (with its connection) for the next ones.
class CurlHttpRequest : public IHttpRequest {
public:
    CurlHttpRequest(std::shared_ptr<HttpConnectionSettings> settings, TlsVerificationMode mode,
                    std::set<std::string> pinnedPublicKeys, std::string user, std::string password,
                    const Fraction& timeLimit, bool abortDisabled);
    ~CurlHttpRequest() override;

    void Abort() override;
    HttpResponse& Perform(HttpResponse& response, const HttpRequest& request, IHttpBodySource& body,
                          IHttpResponseSink& sink, bool includeHeadersInBody) override;

protected:
    virtual void ApplyTlsOptions(CurlEasyHandle& handle, const HttpConnectionSettings& settings);

private:
    void ApplyProxy(const HttpConnectionSettings& settings);
    void CheckResponse(CURLcode result, const HttpRequest& request, const HttpResponse& response);

    std::unique_ptr<CurlEasyHandle> m_handle;
    std::shared_ptr<HttpConnectionSettings> m_settings;
    std::shared_ptr<TlsContextSetup> m_tlsContextSetup;
    std::string m_user;
    std::string m_password;
    TlsVerificationMode m_tlsMode;
    Fraction m_timeLimit;
    bool m_abortDisabled;
    // Read by the library's progress callback on the transfer's thread.
    std::atomic<bool> m_abortRequested{false};
};
