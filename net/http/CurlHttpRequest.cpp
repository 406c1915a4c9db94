#include "net/http/CurlHttpRequest.h"

#include <boost/numeric/conversion/converter_policies.hpp>
#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "core/config/ManagementStallLimit.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/OtherExceptions.h"
#include "core/util/RetryableActionException.h"
#include "core/util/SynchronizationException.h"
#include "net/http/BoundedResponseSink.h"
#include "net/http/HttpHeadersPatcher.h"
#include "net/http/CurlResultMapping.h"
#include "net/http/ResponseHeaderParser.h"
#include "net/http/TransferProgressWatch.h"
#include "net/http/TransferTimedOutException.h"

namespace {

constexpr long kUploadTimeoutSeconds = 7200;
constexpr long kMaxRedirects = 5;
// A ranged download takes up to this much from the socket per receive call
// (the library's default is 16 KiB, its largest 512 KiB). Only ranged ones,
// which are asked for uncompressed: a compressed reply keeps small reads,
// so that its inflation is checked against the wire often.
constexpr long kRangedReceiveBufferBytes = 512 * 1024;

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Appends one "Name: value" line; the library copies the text.
void CurlHttpRequestAppend(HeaderList& list, const std::string& name, const std::string& value) {
    const std::string line = name + ": " + value;
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) throw std::bad_alloc();
    list.release();
    list.reset(grown);
}

// L(-1) no limit, L(0) the minimum of 4096 bytes a second, L(v) v KiB a second.
curl_off_t SpeedLimitBytes(int64_t limit) {
    if (limit < 0) return 0;
    if (limit == 0) return 4096;
    return static_cast<curl_off_t>(limit) * 1024;
}

// Body bytes received over the wire so far, before any decoding.
int64_t CurlWireBytes(void* handle) {
    curl_off_t bytes = 0;
    if (curl_easy_getinfo(static_cast<CURL*>(handle), CURLINFO_SIZE_DOWNLOAD_T, &bytes) != CURLE_OK) return 0;
    return static_cast<int64_t>(bytes);
}

// The library measures bytes per second, averaged over the interval.
long LowSpeedBytesPerSecond(int64_t bytes, int64_t seconds) {
    const int64_t perSecond = bytes / seconds;
    return static_cast<long>(std::clamp<int64_t>(perSecond, 1, LONG_MAX));
}

// Reads the whole POST body before anything is sent: a source that ends
// early is refused instead of sending bytes it never gave.
std::vector<char> ReadWholeBody(IHttpBodySource& body, int64_t length) {
    std::vector<char> bytes(static_cast<size_t>(length));
    size_t filled = 0;
    while (filled < bytes.size()) {
        const size_t got = body.Read(bytes.data() + filled, bytes.size() - filled);
        if (got == 0) break;
        filled += std::min(got, bytes.size() - filled);
    }
    if (filled != bytes.size()) {
        throw GeneralSynchronizationException("Request body ended after " + std::to_string(filled) +
                                                  " of " + std::to_string(length) + " bytes",
                                              105);
    }
    return bytes;
}

// Why a reply whose head never ended was refused by the library: a line or
// the whole head larger than it takes. Empty for any other end.
std::string CurlHttpRequestHeadRefusal(CurlEasyHandle& handle, CURLcode result,
                                       const ResponseHeaderParser& parser, const HttpResponse& response) {
    if (parser.HeadEnded()) return std::string();
    const std::string reply = response.m_statusCode != 0
                                  ? "The server's reply (HTTP " + std::to_string(response.m_statusCode) + ")"
                                  : std::string("The server's reply");
    // The library reports a head line longer than it takes as running out
    // of memory, once the request has gone.
    long requestBytes = 0;
    curl_easy_getinfo(handle.Native(), CURLINFO_REQUEST_SIZE, &requestBytes);
    if (result == CURLE_OUT_OF_MEMORY && requestBytes > 0) {
        return reply + " was refused: " +
               (response.m_statusCode != 0 ? std::string("a line of its HTTP head is")
                                           : std::string("its HTTP status line is")) +
               " longer than the " + std::to_string(CURL_MAX_HTTP_HEADER) + " bytes the HTTP library takes";
    }
    // And a head larger than it takes as a failed receive.
    const std::string detail = handle.LastErrorDetail();
    if (result == CURLE_RECV_ERROR && detail.rfind("Too large response headers", 0) == 0) {
        return reply + " was refused: its HTTP head is larger than the HTTP library takes (" + detail + ")";
    }
    return std::string();
}

}  // namespace

CurlHttpRequest::CurlHttpRequest(std::shared_ptr<HttpConnectionSettings> settings,
                                 TlsVerificationMode mode, std::set<std::string> pinnedPublicKeys,
                                 std::string user, std::string password, const Fraction& timeLimit,
                                 bool abortDisabled)
    : m_settings(settings),
      m_tlsContextSetup(
          std::make_shared<TlsContextSetup>(settings, mode, std::move(pinnedPublicKeys))),
      m_user(std::move(user)),
      m_password(std::move(password)),
      m_tlsMode(mode),
      m_timeLimit(timeLimit),
      m_abortDisabled(abortDisabled) {}

CurlHttpRequest::~CurlHttpRequest() = default;

void CurlHttpRequest::Abort() {
    if (!m_abortDisabled) m_abortRequested = true;
}

HttpResponse& CurlHttpRequest::Perform(HttpResponse& response, const HttpRequest& request,
                                       IHttpBodySource& body, IHttpResponseSink& sink,
                                       bool includeHeadersInBody) {
    if (!m_handle) m_handle = std::make_unique<CurlEasyHandle>();
    CurlEasyHandle& handle = *m_handle;
    handle.ResetToBaseOptions();
    m_abortRequested = false;
    const HttpConnectionSettings& settings = *m_settings;
    const auto guarded = [&handle](CURLcode result) { handle.CheckResult(result); };

    const HttpMethod method = request.GetMethod();
    const bool posts = method == HttpPost || method == HttpPatch;
    if (posts) guarded(handle.SetLong(CURLOPT_POST, 1));
    if (method == HttpHead) guarded(handle.SetLong(CURLOPT_NOBODY, 1));
    if (method == HttpGet && request.HasRangeHeader()) {
        guarded(handle.SetLong(CURLOPT_BUFFERSIZE, kRangedReceiveBufferBytes));
    }
    if (method != HttpHead && method != HttpPost) {
        guarded(handle.SetText(CURLOPT_CUSTOMREQUEST, HttpMethodName(method).c_str()));
    }

    HeaderList headers(nullptr, &curl_slist_free_all);
    CurlHttpRequestAppend(headers, "Host", request.GetHostAndPort());
    // Keeps the library from sending "Expect: 100-continue".
    if (method == HttpPost) CurlHttpRequestAppend(headers, "Expect", "");
    const HttpHeaderMap predefined = HttpHeadersPatcher::Instance().GetHeaders();
    for (const auto& [name, value] : predefined) CurlHttpRequestAppend(headers, name, value);
    for (const auto& [name, value] : request.GetHeaders()) {
        if (predefined.count(name) != 0) {
            LogRecordStart(LogLevel::Error)
                << "Http header '" << name << "' duplicates predefined. Skip it.";
        } else if (HeaderNamesEqual(name, "content-length")) {
            guarded(handle.SetLarge(posts ? CURLOPT_POSTFIELDSIZE_LARGE : CURLOPT_INFILESIZE_LARGE,
                                    request.GetContentLength()));
        } else {
            CurlHttpRequestAppend(headers, name, value);
        }
    }
    guarded(handle.SetHeaderList(CURLOPT_HTTPHEADER, headers.get()));

    if (method == HttpPost) {
        const int64_t length = request.GetContentLength();
        if (length < 0) throw boost::numeric::negative_overflow();
        const std::vector<char> bytes = ReadWholeBody(body, length);
        // The size first: without it the library would measure a C string.
        guarded(handle.SetLarge(CURLOPT_POSTFIELDSIZE_LARGE, length));
        guarded(handle.SetText(CURLOPT_COPYPOSTFIELDS, bytes.data()));
    } else {
        handle.SetBodySource(&body);
    }
    BoundedResponseSink bounded(sink, request.GetMaxReplyBytes(), settings.m_maxInflationRatio,
                                settings.m_inflationFloorBytes, &CurlWireBytes, handle.Native());
    handle.SetDataTarget(&bounded);
    if (includeHeadersInBody) handle.SetLong(CURLOPT_HEADER, 1);

    guarded(handle.SetText(CURLOPT_URL, request.GetUrl().c_str()));
    // On a kept connection that dies before the first reply byte the
    // library sends the request again by itself; on a new one it never does.
    if (request.IsSendOnce()) guarded(handle.SetLong(CURLOPT_FRESH_CONNECT, 1));
    guarded(handle.SetLong(CURLOPT_CRLF, 0));
    guarded(
        handle.SetText(CURLOPT_ACCEPT_ENCODING, request.HasRangeHeader() ? "identity" : "gzip"));
    if (!m_user.empty()) {
        guarded(handle.SetLong(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)));
        guarded(handle.SetText(CURLOPT_USERNAME, m_user.c_str()));
        guarded(handle.SetText(CURLOPT_PASSWORD, m_password.c_str()));
    }
    guarded(handle.SetLarge(CURLOPT_MAX_SEND_SPEED_LARGE,
                            SpeedLimitBytes(settings.m_uploadSpeedLimit)));
    guarded(handle.SetLarge(CURLOPT_MAX_RECV_SPEED_LARGE,
                            SpeedLimitBytes(settings.m_downloadSpeedLimit)));
    ApplyProxy(settings);
    ApplyTlsOptions(handle, settings);

    const int64_t timeLimit = request.GetTimeLimitSeconds() > 0 ? request.GetTimeLimitSeconds() : m_timeLimit.Whole();
    guarded(handle.SetLong(CURLOPT_TIMEOUT, static_cast<long>(std::max<int64_t>(timeLimit, 0))));
    guarded(handle.SetLong(CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.m_connectTimeout)));
    if (method == HttpPut) {
        guarded(handle.SetLong(CURLOPT_UPLOAD, 1));
        guarded(handle.SetLong(CURLOPT_TIMEOUT, kUploadTimeoutSeconds));
    }
    // A peer that goes silent or trickles is a lost connection, not a hang.
    if (request.HasStallRule()) {
        const int64_t stall = ManagementStallSeconds();
        guarded(handle.SetLong(CURLOPT_LOW_SPEED_LIMIT, LowSpeedBytesPerSecond(ManagementStallLowSpeedBytes(), stall)));
        guarded(handle.SetLong(CURLOPT_LOW_SPEED_TIME, static_cast<long>(stall)));
    } else if (settings.m_stallTimeout > 0) {
        guarded(handle.SetLong(CURLOPT_LOW_SPEED_LIMIT,
                               LowSpeedBytesPerSecond(settings.m_lowSpeedBytes, settings.m_stallTimeout)));
        guarded(handle.SetLong(CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.m_stallTimeout)));
    }
    if (settings.m_followRedirects) {
        guarded(handle.SetLong(CURLOPT_FOLLOWLOCATION, 1));
        guarded(handle.SetLong(CURLOPT_MAXREDIRS, kMaxRedirects));
    }
    TransferProgressWatch progress(m_abortDisabled ? nullptr : &m_abortRequested, request.StallRuleFloor());
    if (!m_abortDisabled || request.HasStallRule()) guarded(handle.SetProgressTarget(&progress));

    response = HttpResponse();
    ResponseHeaderParser parser(response, bounded);
    handle.SetHeaderTarget(&parser);
    const CURLcode result = handle.PerformTransfer();
    // The parser and the header list end with this call: the handle must
    // not point at them any more.
    handle.SetHeaderTarget(nullptr);
    handle.SetProgressTarget(nullptr);
    if (!bounded.Refusal().empty()) {
        // The rest of the reply is still on the connection.
        handle.Recreate();
        throw ReplyRefusedException(bounded.Refusal() + ".", 101);
    }
    if (const std::string refusal = CurlHttpRequestHeadRefusal(handle, result, parser, response);
        !refusal.empty()) {
        handle.Recreate();
        throw ReplyRefusedException(refusal, 101);
    }
    if (!progress.PaceFailure().empty()) {
        // The rest of the reply is still on the connection.
        handle.Recreate();
        throw TransferTimedOutException(progress.PaceFailure(), CurlResultToErrorCode(CURLE_OPERATION_TIMEDOUT),
                                        true);
    }
    if (result == CURLE_OK && !parser.HeadEnded()) {
        // The library takes a connection that ends inside the head for a
        // whole reply without a body: the peer was cut off mid-reply.
        long headBytes = 0;
        curl_easy_getinfo(handle.Native(), CURLINFO_HEADER_SIZE, &headBytes);
        handle.Recreate();
        throw NoConnectionException("The connection ended inside the reply's HTTP head, after " +
                                        std::to_string(headBytes) + " bytes of its complete lines",
                                    206);
    }
    CheckResponse(result, request, response);
    return response;
}

void CurlHttpRequest::ApplyProxy(const HttpConnectionSettings& settings) {
    CurlEasyHandle& handle = *m_handle;
    const auto guarded = [&handle](CURLcode result) { handle.CheckResult(result); };
    const ProxySettings& proxy = settings.m_proxy;
    long type = 0;
    bool credentials = false;
    switch (proxy.m_type) {
        case ProxyType::None: return;
        case ProxyType::HTTP:
            type = CURLPROXY_HTTP;
            credentials = true;
            break;
        case ProxyType::SOCKS4: type = CURLPROXY_SOCKS4; break;
        case ProxyType::SOCKS5:
            type = CURLPROXY_SOCKS5;
            credentials = true;
            break;
        default: throw GeneralSynchronizationException("Unsupported proxy type", 102);
    }
    guarded(handle.SetText(CURLOPT_PROXY, proxy.m_address.c_str()));
    guarded(handle.SetLong(CURLOPT_PROXYPORT, proxy.m_port));
    guarded(handle.SetLong(CURLOPT_PROXYTYPE, type));
    // Empty credentials are no credentials: the library would send them.
    if (credentials && !proxy.m_userName.empty()) {
        guarded(handle.SetText(CURLOPT_PROXYUSERNAME, proxy.m_userName.c_str()));
        guarded(handle.SetText(CURLOPT_PROXYPASSWORD, proxy.m_password.c_str()));
    }
    if (proxy.m_type == ProxyType::HTTP) guarded(handle.SetLong(CURLOPT_HTTPPROXYTUNNEL, 1));
}

void CurlHttpRequest::ApplyTlsOptions(CurlEasyHandle& handle,
                                      const HttpConnectionSettings& settings) {
    const auto guarded = [&handle](CURLcode result) { handle.CheckResult(result); };
    // SSL 2 and 3 are broken protocols; nothing below TLS 1.2 is spoken.
    if (settings.m_sslVersion == 2 || settings.m_sslVersion == 3) {
        throw GeneralSynchronizationException("Unsupported TLS protocol version " +
                                                  std::to_string(settings.m_sslVersion) + " (SSL " +
                                                  std::to_string(settings.m_sslVersion) + ")",
                                              105);
    }
    guarded(handle.SetLong(CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2));
    // Every mode verifies the chain and the host name, also without
    // verification asked and through a proxy: the tunnel keeps TLS end to end.
    guarded(handle.SetLong(CURLOPT_SSL_VERIFYPEER, 1));
    guarded(handle.SetLong(CURLOPT_SSL_VERIFYHOST, 2));
    if (m_tlsMode == TlsVerificationMode::TrustedCertificates ||
        m_tlsMode == TlsVerificationMode::TrustedCertificatesAndClientCertificate) {
        guarded(handle.SetText(CURLOPT_SSLCERTTYPE, "PEM"));
    }
    guarded(handle.SetSslContextSetup(m_tlsContextSetup.get()));
    // The context set-up brings the trust (the system's store, read once a
    // process, and the branding certificates): the library's own CA file
    // would be parsed again for every connection.
    guarded(handle.SetText(CURLOPT_CAINFO, nullptr));
    guarded(handle.SetText(CURLOPT_CAPATH, nullptr));
    if (m_tlsMode == TlsVerificationMode::ClientCertificate ||
        m_tlsMode == TlsVerificationMode::TrustedCertificatesAndClientCertificate) {
        const ClientCertificateFiles& files = settings.m_clientCertificate;
        guarded(handle.SetText(CURLOPT_SSLKEY, files.m_privateKeyFile.c_str()));
        if (!files.m_caBundleFile.empty()) {
            guarded(handle.SetText(CURLOPT_CAINFO, files.m_caBundleFile.c_str()));
        }
        guarded(handle.SetText(CURLOPT_SSLCERT, files.m_certificateFile.c_str()));
    }
}

void CurlHttpRequest::CheckResponse(CURLcode result, const HttpRequest& request,
                                    const HttpResponse& response) {
    long code = 0;
    m_handle->GetResponseCode(code);
    if (result == CURLE_OK && !IsHttpSuccess(static_cast<int32_t>(code))) return;
    if ((result == CURLE_OK || result == CURLE_WRITE_ERROR || result == CURLE_RANGE_ERROR) &&
        request.HasRangeHeader()) {
        const auto [first, last] = response.GetContentRange();
        const auto [wantedFirst, wantedLast] = request.GetRange();
        const bool open = wantedLast == 0;
        if (first != wantedFirst || (!open && last != wantedLast)) {
            throw RangeRequestNotSupportedException("Range requests not supported");
        }
    }
    m_handle->CheckResult(result);
}
