#include "service/soap/SoapTransport.h"

#include <openssl/ssl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/logging/TlsTrust.h"
#include "service/soap/SoapErrors.h"
#include "service/soap/SoapReplyBound.h"
#include "service/soap/SoapReplyEnd.h"
#include "service/soap/SoapReplyShape.h"

void ConfigureSoapTls(struct soap* context, const BrandingIdentityPair& identity) {
    // Server authentication with the runtime's own host-name check; no key
    // of our own.
    // The system's trust store comes with the branding certificates, read
    // once a process, not by the runtime for every context.
    const int result =
        soap_ssl_client_context(context, SOAP_SSL_REQUIRE_SERVER_AUTHENTICATION | SOAP_SSL_NO_DEFAULT_CA_PATH,
                                nullptr, nullptr, nullptr, nullptr, nullptr);
    if (result != SOAP_OK) ThrowSoapError(context, result);
    if (context->ctx == nullptr) ThrowSoapError(context, SOAP_SSL_ERROR);
    // A node that goes down closes its connections without a TLS close,
    // also in the middle of a handshake: read as a close, so that the call
    // fails as a lost connection (SoapPeerClosedConnection) and not as a
    // TLS failure that ends it. A reply cut short is still caught by its
    // HTTP length or chunks and by its envelope.
    SSL_CTX_set_options(context->ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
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

const char kSoapLowSpeedPluginId[] = "quindle-low-speed";

// The low-speed check of one context, kept as a runtime plug-in so that it
// lives and dies with the context.
struct SoapLowSpeedGuard {
    int seconds = 0;
    int64_t bytes = 0;
    std::chrono::steady_clock::time_point windowStart;
    int64_t received = 0;
    // Of the current call's reply: when its first byte came, and how many
    // have come since; replyBytes is 0 until the reply begins.
    std::chrono::steady_clock::time_point replyStart;
    int64_t replyBytes = 0;
    // Whether the current call waited out the receive time-out or ran
    // below the low-speed limit or the long-reply floor; cleared as each
    // call starts sending.
    bool stalled = false;
    int (*previousInitSend)(struct soap*) = nullptr;
    int (*previousInitReceive)(struct soap*) = nullptr;
    size_t (*socketReceive)(struct soap*, char*, size_t) = nullptr;
};

// The runtime's socket read, the same for every context.
std::atomic<size_t (*)(struct soap*, char*, size_t)> g_runtimeSocketReceive{nullptr};

SoapLowSpeedGuard* FindSoapLowSpeedGuard(struct soap* context) {
    return static_cast<SoapLowSpeedGuard*>(soap_lookup_plugin(context, kSoapLowSpeedPluginId));
}

int SoapLowSpeedInitSend(struct soap* context) {
    SoapLowSpeedGuard* guard = FindSoapLowSpeedGuard(context);
    if (guard == nullptr) return SOAP_OK;
    guard->stalled = false;
    guard->windowStart = std::chrono::steady_clock::now();
    guard->received = 0;
    guard->replyBytes = 0;
    return guard->previousInitSend != nullptr ? guard->previousInitSend(context) : SOAP_OK;
}

// The runtime's socket read, timed: nothing after the whole receive
// time-out is a stall, not a peer that hung up; and a reply that brings
// too few bytes in the low-speed interval, or that has run a stall at less
// than the long-reply floor on average (ManagementReplyMayContinue), ends
// as if the peer had hung up, so that the call fails as a lost connection.
// The reply's time counts from its first byte: how long the service takes
// to begin is the receive time-out's to bound.
size_t SoapTimedSocketReceive(struct soap* context, char* buffer, size_t length) {
    SoapLowSpeedGuard* guard = FindSoapLowSpeedGuard(context);
    // A context whose plug-ins are gone still reads with the runtime's own.
    if (guard == nullptr) return g_runtimeSocketReceive.load()(context, buffer, length);
    const auto start = std::chrono::steady_clock::now();
    const size_t count = guard->socketReceive(context, buffer, length);
    const auto now = std::chrono::steady_clock::now();
    // A tenth off: the runtime's own timer may end the wait a hair early.
    if (count == 0 && context->recv_timeout > 0 &&
        now - start >= std::chrono::milliseconds(context->recv_timeout * 900)) {
        guard->stalled = true;
    }
    if (count > 0 && guard->replyBytes == 0) guard->replyStart = now;
    guard->replyBytes += static_cast<int64_t>(count);
    if (count > 0 && !ManagementReplyMayContinue(now - guard->replyStart, guard->replyBytes)) {
        guard->stalled = true;
        LogRecordStart(LogLevel::Warning)
            << "[Soap] The reply came too slowly: " << guard->replyBytes << " bytes in "
            << std::chrono::duration_cast<std::chrono::seconds>(now - guard->replyStart).count()
            << " s, less than " << kLongReplyFloorBytesPerSecond
            << " bytes a second on average once it ran a stall; the connection is given up.";
        context->errnum = 0;
        return 0;
    }
    guard->received += static_cast<int64_t>(count);
    if (guard->seconds > 0 && now - guard->windowStart >= std::chrono::seconds(guard->seconds)) {
        if (guard->received < guard->bytes) {
            guard->stalled = true;
            // The runtime takes this as the peer hanging up: the call fails
            // as a lost connection; the log says why.
            LogRecordStart(LogLevel::Warning) << "[Soap] The reply came too slowly: " << guard->received
                                              << " bytes in " << guard->seconds << " s, fewer than the least "
                                              << guard->bytes << "; the connection is given up.";
            context->errnum = 0;
            return 0;
        }
        guard->windowStart = now;
        guard->received = 0;
    }
    return count;
}

int SoapLowSpeedInitReceive(struct soap* context) {
    SoapLowSpeedGuard* guard = FindSoapLowSpeedGuard(context);
    if (guard == nullptr) return SOAP_OK;
    guard->windowStart = std::chrono::steady_clock::now();
    guard->received = 0;
    return guard->previousInitReceive != nullptr ? guard->previousInitReceive(context) : SOAP_OK;
}

int CopySoapLowSpeedGuard(struct soap*, struct soap_plugin* target, struct soap_plugin* source) {
    target->data = new SoapLowSpeedGuard(*static_cast<SoapLowSpeedGuard*>(source->data));
    return SOAP_OK;
}

void DeleteSoapLowSpeedGuard(struct soap*, struct soap_plugin* plugin) {
    delete static_cast<SoapLowSpeedGuard*>(plugin->data);
}

int CreateSoapLowSpeedGuard(struct soap* context, struct soap_plugin* plugin, void* settings) {
    auto* guard = new SoapLowSpeedGuard(*static_cast<const SoapLowSpeedGuard*>(settings));
    guard->windowStart = std::chrono::steady_clock::now();
    guard->previousInitSend = context->fprepareinitsend;
    guard->previousInitReceive = context->fprepareinitrecv;
    guard->socketReceive = context->frecv;
    if (context->frecv != &SoapTimedSocketReceive) g_runtimeSocketReceive = context->frecv;
    plugin->id = kSoapLowSpeedPluginId;
    plugin->data = guard;
    plugin->fcopy = &CopySoapLowSpeedGuard;
    plugin->fdelete = &DeleteSoapLowSpeedGuard;
    context->fprepareinitsend = &SoapLowSpeedInitSend;
    context->fprepareinitrecv = &SoapLowSpeedInitReceive;
    context->frecv = &SoapTimedSocketReceive;
    return SOAP_OK;
}

const char kStallPluginId[] = "quindle-stall-watch";

// The context's own transfer functions, and whether its last failed
// transfer waited out its limit: the runtime's error text names the
// limits whether or not they played a part.
struct StallWatch {
    size_t (*receive)(struct soap*, char*, size_t) = nullptr;
    int (*send)(struct soap*, const char*, size_t) = nullptr;
    SOAP_SOCKET (*open)(struct soap*, const char*, const char*, int) = nullptr;
    // Empty unless the last failed transfer waited out its limit.
    std::string stall;
    // Of the current call: whether it tried to connect and failed (the
    // request never left), and whether that connect or its TLS handshake
    // waited out the time-out instead of being refused.
    bool connectFailed = false;
    bool connectStalled = false;
    // Whether the peer closed the connection under the current call, in
    // its TLS handshake or while it was read; the runtime reports that as
    // a TLS error.
    bool peerClosed = false;
};

// Whether the peer ended the connection the TLS layer failed on: a close
// with or without a TLS close (ConfigureSoapTls reads both alike), or a
// reset.
bool PeerClosedTls(struct soap* context) {
    if (context->ssl == nullptr) return false;
    if (context->errnum == ECONNRESET || context->errnum == EPIPE) return true;
    return (SSL_get_shutdown(context->ssl) & SSL_RECEIVED_SHUTDOWN) != 0;
}

StallWatch* FindStallWatch(struct soap* context) {
    return static_cast<StallWatch*>(soap_lookup_plugin(context, kStallPluginId));
}

int64_t LimitMicroseconds(int limit) { return limit > 0 ? int64_t{limit} * 1000000 : -int64_t{limit}; }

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
    if (received == 0 && PeerClosedTls(context)) watch->peerClosed = true;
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

// The longest of the runtime's limits; 0 when none is set.
int LongestLimit(std::initializer_list<int> limits) {
    int longest = 0;
    for (const int limit : limits) {
        if (LimitMicroseconds(limit) > LimitMicroseconds(longest)) longest = limit;
    }
    return longest;
}

// A peer that takes the TCP connection and then never finishes the TLS
// handshake (a frozen process) holds the connect until the time-out; that
// is a stall of the node, not a refusal. The runtime bounds the handshake
// (and a proxy's answer to CONNECT) by the longest of its time-outs, which
// is the stall: for the open they all stand at the connect time-out.
SOAP_SOCKET OpenWatchingStalls(struct soap* context, const char* endpoint, const char* host, int port) {
    StallWatch* watch = FindStallWatch(context);
    const int connectLimit = context->connect_timeout;
    const int sendLimit = context->send_timeout;
    const int receiveLimit = context->recv_timeout;
    if (connectLimit != 0) {
        context->send_timeout = connectLimit;
        context->recv_timeout = connectLimit;
    }
    // What the open is held to, as it runs: the failure names this limit,
    // not the one configured, should the two ever differ.
    const int limit = LongestLimit({context->connect_timeout, context->send_timeout, context->recv_timeout});
    const auto start = std::chrono::steady_clock::now();
    const SOAP_SOCKET socket = watch->open(context, endpoint, host, port);
    context->send_timeout = sendLimit;
    context->recv_timeout = receiveLimit;
    watch->connectFailed = !soap_valid_socket(socket);
    if (watch->connectFailed && PeerClosedTls(context)) watch->peerClosed = true;
    watch->connectStalled = watch->connectFailed && WaitedOut(start, limit);
    if (watch->connectStalled) {
        watch->stall = "The service did not complete the connection and its TLS handshake in " + LimitText(limit) +
                       "; the call was given up";
    }
    return socket;
}

void DeleteStallWatch(struct soap*, struct soap_plugin* plugin) { delete static_cast<StallWatch*>(plugin->data); }

int CopyStallWatch(struct soap*, struct soap_plugin* target, struct soap_plugin* source) {
    target->data = new StallWatch(*static_cast<StallWatch*>(source->data));
    return SOAP_OK;
}

int CreateStallWatch(struct soap* context, struct soap_plugin* plugin, void*) {
    plugin->id = kStallPluginId;
    auto* watch = new StallWatch;
    watch->receive = context->frecv;
    watch->send = context->fsend;
    watch->open = context->fopen;
    plugin->data = watch;
    plugin->fcopy = &CopyStallWatch;
    plugin->fdelete = &DeleteStallWatch;
    context->frecv = &ReceiveWatchingStalls;
    context->fsend = &SendWatchingStalls;
    context->fopen = &OpenWatchingStalls;
    return SOAP_OK;
}

}  // namespace

void ApplySoapTimeouts(struct soap* context, const SoapCallTimeouts& timeouts) {
    context->connect_timeout = timeouts.connectSeconds;
    context->send_timeout = timeouts.sendSeconds;
    context->recv_timeout = timeouts.receiveSeconds;
    if (SoapLowSpeedGuard* guard = FindSoapLowSpeedGuard(context)) {
        guard->seconds = timeouts.lowSpeedSeconds;
        guard->bytes = timeouts.lowSpeedBytes;
    } else {
        SoapLowSpeedGuard settings;
        settings.seconds = timeouts.lowSpeedSeconds;
        settings.bytes = timeouts.lowSpeedBytes;
        if (soap_register_plugin_arg(context, &CreateSoapLowSpeedGuard, &settings) != SOAP_OK) {
            ThrowSoapError(context, context->error);
        }
    }
    // After the low-speed guard: the bound counts what the timed read brings.
    if (BoundSoapReplies(context, timeouts.maxReplyBytes, timeouts.maxReplyObjectBytes) != SOAP_OK) {
        ThrowSoapError(context, context->error);
    }
    if (CheckSoapReplyShape(context) != SOAP_OK) ThrowSoapError(context, context->error);
    // Last: the watch wraps the guard's timed read.
    if (FindStallWatch(context) == nullptr && soap_register_plugin(context, &CreateStallWatch) != SOAP_OK) {
        ThrowSoapError(context, context->error);
    }
    if (WatchSoapReplyEnd(context) != SOAP_OK) ThrowSoapError(context, context->error);
}

void BeginSoapCallWatch(struct soap* context) {
    ResetSoapReplyBound(context);
    ResetSoapReplyEnd(context);
    if (StallWatch* watch = FindStallWatch(context)) {
        watch->connectFailed = false;
        watch->connectStalled = false;
        watch->peerClosed = false;
        watch->stall.clear();
    }
}

bool SoapCallStalled(struct soap* context) {
    const SoapLowSpeedGuard* guard = FindSoapLowSpeedGuard(context);
    const StallWatch* watch = FindStallWatch(context);
    return (guard != nullptr && guard->stalled) || (watch != nullptr && watch->connectStalled);
}

bool SoapPeerClosedConnection(struct soap* context) {
    const StallWatch* watch = FindStallWatch(context);
    return watch != nullptr && watch->peerClosed;
}

bool SoapConnectFailed(struct soap* context) {
    const StallWatch* watch = FindStallWatch(context);
    return watch != nullptr && watch->connectFailed;
}

bool SoapRequestNeverLeft(struct soap* context) {
    return context != nullptr && (context->error == SOAP_TCP_ERROR || SoapConnectFailed(context));
}

std::string DescribeSoapStall(struct soap* context) {
    const StallWatch* watch = FindStallWatch(context);
    return watch != nullptr ? watch->stall : std::string();
}
