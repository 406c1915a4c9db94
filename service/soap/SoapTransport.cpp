#include "service/soap/SoapTransport.h"

#include "core/logging/TlsTrust.h"
#include "service/soap/SoapErrors.h"

void ConfigureSoapTls(struct soap* context, const BrandingIdentityPair& identity) {
    // Server authentication with the runtime's own host-name check; no key
    // of our own.
    const int result = soap_ssl_client_context(context, SOAP_SSL_REQUIRE_SERVER_AUTHENTICATION, nullptr, nullptr,
                                               nullptr, nullptr, nullptr);
    if (result != SOAP_OK) ThrowSoapError(context, result);
    if (context->ctx == nullptr) ThrowSoapError(context, SOAP_SSL_ERROR);
    TrustBrandingCertificates(context->ctx, identity);
}

namespace {

const char* SoapProxyText(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

void ApplySoapProxySettings(struct soap* context, const SessionOptions& options) {
    // The options outlive the context: the session keeps them as a member.
    context->proxy_host = SoapProxyText(options.m_text1);
    context->proxy_port = options.m_number;
    context->proxy_userid = SoapProxyText(options.m_text2);
    context->proxy_passwd = SoapProxyText(options.m_text3);
}

void ApplySoapTimeouts(struct soap* context, const SoapCallTimeouts& timeouts) {
    context->connect_timeout = timeouts.connectSeconds;
    context->send_timeout = timeouts.sendSeconds;
    context->recv_timeout = timeouts.receiveSeconds;
}
