#include "service/soap/SoapTransport.h"

#include <chrono>
#include <cstdint>
#include <string>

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

namespace {

const char kStallPluginId[] = "quindle-stall-watch";

// The context's own transfer functions, and whether its last failed
// transfer waited out its limit: the runtime's error text names the
// limits whether or not they played a part.
struct StallWatch {
    size_t (*receive)(struct soap*, char*, size_t) = nullptr;
    int (*send)(struct soap*, const char*, size_t) = nullptr;
    // Empty unless the last failed transfer waited out its limit.
    std::string stall;
};

StallWatch* FindStallWatch(struct soap* context) {
    return static_cast<StallWatch*>(soap_lookup_plugin(context, kStallPluginId));
}

bool WaitedOut(std::chrono::steady_clock::time_point start, int limit) {
    if (limit == 0) return false;
    // Positive limits are seconds, negative ones microseconds.
    const auto span = limit > 0 ? std::chrono::microseconds(int64_t{limit} * 1000000)
                                : std::chrono::microseconds(-int64_t{limit});
    // select() may wake a little early.
    return std::chrono::steady_clock::now() - start >= span * 9 / 10;
}

std::string LimitText(int limit) {
    return limit > 0 ? std::to_string(limit) + " s" : std::to_string(-int64_t{limit}) + " us";
}

size_t ReceiveWatchingStalls(struct soap* context, char* buffer, size_t length) {
    StallWatch* watch = FindStallWatch(context);
    const auto start = std::chrono::steady_clock::now();
    const size_t received = watch->receive(context, buffer, length);
    watch->stall.clear();
    if (received == 0 && WaitedOut(start, context->recv_timeout)) {
        watch->stall = "The service sent nothing for " + LimitText(context->recv_timeout) + "; the call was given up";
    }
    return received;
}

int SendWatchingStalls(struct soap* context, const char* data, size_t length) {
    StallWatch* watch = FindStallWatch(context);
    const auto start = std::chrono::steady_clock::now();
    const int result = watch->send(context, data, length);
    watch->stall.clear();
    if (result != SOAP_OK && WaitedOut(start, context->send_timeout)) {
        watch->stall = "The service took no data for " + LimitText(context->send_timeout) + "; the call was given up";
    }
    return result;
}

void DeleteStallWatch(struct soap*, struct soap_plugin* plugin) { delete static_cast<StallWatch*>(plugin->data); }

int CopyStallWatch(struct soap*, struct soap_plugin* target, struct soap_plugin* source) {
    target->data = new StallWatch(*static_cast<StallWatch*>(source->data));
    return SOAP_OK;
}

int CreateStallWatch(struct soap* context, struct soap_plugin* plugin, void*) {
    plugin->id = kStallPluginId;
    plugin->data = new StallWatch{context->frecv, context->fsend, std::string()};
    plugin->fcopy = &CopyStallWatch;
    plugin->fdelete = &DeleteStallWatch;
    context->frecv = &ReceiveWatchingStalls;
    context->fsend = &SendWatchingStalls;
    return SOAP_OK;
}

}  // namespace

void ApplySoapTimeouts(struct soap* context, const SoapCallTimeouts& timeouts) {
    context->connect_timeout = timeouts.connectSeconds;
    context->send_timeout = timeouts.sendSeconds;
    context->recv_timeout = timeouts.receiveSeconds;
    if (FindStallWatch(context) == nullptr && soap_register_plugin(context, &CreateStallWatch) != SOAP_OK) {
        ThrowSoapError(context, context->error);
    }
}

std::string DescribeSoapStall(struct soap* context) {
    const StallWatch* watch = FindStallWatch(context);
    return watch != nullptr ? watch->stall : std::string();
}
