/*
 * Wraps one libcurl easy handle. It holds base options that every transfer gets, typed setters for
 * the rest, and callbacks that turn the library's C calls into calls on the program's sink,
 * source, header, TLS and progress objects. PerformTransfer runs a transfer, and CheckResult turns
 * a failure into an exception. The handle can be reset to its base options or destroyed and
 * rebuilt, and both forget the callback objects, which must then be set again. CheckResult may
 * itself rebuild the handle, so anything it needs from the old handle is read first.
 */
#include "net/http/CurlEasyHandle.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/logging/TlsTrust.h"
#include "core/util/SynchronizationException.h"
#include "net/http/CurlInitializer.h"
#include "net/http/CurlResultMapping.h"
#include "net/http/HttpTraceMasking.h"
#include "net/http/TransferTimedOutException.h"
#include "net/http/IHttpClient.h"

namespace {

// TCP keep-alive starts after 300 seconds idle and then probes every 60 seconds.
constexpr int kKeepAliveIdleSeconds = 300;
constexpr int kKeepAliveIntervalSeconds = 60;
// 1 MiB is asked for both socket buffers; the kernel may grant another size, which SetSocketOption
// reads back and logs.
constexpr int kSocketBufferBytes = 1048576;

int TraceCallback(CURL* handle, curl_infotype kind, char* data, size_t size, void* /*owner*/) {
    const char* prefix = nullptr;
    switch (kind) {
        case CURLINFO_TEXT: prefix = "* "; break;
        case CURLINFO_HEADER_IN: prefix = "< "; break;
        case CURLINFO_HEADER_OUT: prefix = "> "; break;
        // The library expects 0 from this callback; only text and header lines are logged, never
        // body data.
        default: return 0;  // bodies are never traced
    }
    try {
        // Masking may drop a line entirely, and then nothing is logged. An exception from logging
        // is swallowed so it never crosses into the library.
        const auto text = MaskTraceText(std::string(data, size));
        if (text) {
            ProtocolLogRecordStart(LogLevel::Log)
                << "[" << static_cast<const void*>(handle) << "] " << prefix << *text;
        }
    } catch (...) {
    }
    return 0;
}

void SetSocketOption(const void* owner, int socket, int option, const char* name, int value) {
    if (::setsockopt(socket, SOL_SOCKET, option, &value, sizeof value) != 0) {
        ProtocolLogRecordStart(LogLevel::Log)
            << "[" << owner << "] [SetSocketOption] Could not set " << name
            << " socket option! Error: " << errno;
        // errno is cleared once logged, so later code does not see this stale value.
        errno = 0;
        return;
    }
    int actual = 0;
    socklen_t length = sizeof actual;
    if (::getsockopt(socket, SOL_SOCKET, option, &actual, &length) != 0) {
        ProtocolLogRecordStart(LogLevel::Log)
            << "[" << owner << "] [SetSocketOption] Could not get " << name
            << " socket option! Error: " << errno;
        errno = 0;
        return;
    }
    ProtocolLogRecordStart(LogLevel::Log)
        << "[" << owner << "] [SetSocketOption] Actual " << name << " socket option is " << actual;
}

int SocketOptionCallback(void* owner, curl_socket_t socket, curlsocktype purpose) {
    // Only the main connection socket is tuned; other sockets the library opens keep their
    // defaults.
    if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKOPT_OK;
    try {
        const int on = 1;
        const int idle = kKeepAliveIdleSeconds;
        const int interval = kKeepAliveIntervalSeconds;
        if (::setsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
            ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0 ||
            ::setsockopt(socket, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0) {
            ProtocolLogRecordStart(LogLevel::Log)
                << "[" << owner
                << "] Could not set SIO_KEEPALIVE_VALS socket option! Error: " << errno;
            errno = 0;
            // A failed keep-alive setting is logged but never fails the connection, and the buffer
            // sizes are then left untouched.
            return CURL_SOCKOPT_OK;
        }
        SetSocketOption(owner, socket, SO_RCVBUF, "SO_RCVBUF", kSocketBufferBytes);
        SetSocketOption(owner, socket, SO_SNDBUF, "SO_SNDBUF", kSocketBufferBytes);
    } catch (...) {
    }
    return CURL_SOCKOPT_OK;
}

size_t ReadCallback(char* buffer, size_t size, size_t count, void* source) {
    try {
        return static_cast<IHttpBodySource*>(source)->Read(buffer, size * count);
    } catch (...) {
        // An exception from the source aborts the upload instead of escaping into C code.
        return CURL_READFUNC_ABORT;
    }
}

size_t WriteCallback(char* data, size_t size, size_t count, void* sink) {
    const size_t total = size * count;
    try {
        return static_cast<IHttpResponseSink*>(sink)->OnData(data, total);
    } catch (...) {
        return total - 1;  // anything short of the whole is a write error
    }
}

size_t HeaderCallback(char* data, size_t size, size_t count, void* target) {
    const size_t total = size * count;
    try {
        return static_cast<IHeaderLineTarget*>(target)->OnHeaderLine(data, total);
    } catch (...) {
        return total - 1;
    }
}

CURLcode SslContextCallback(CURL* /*handle*/, void* context, void* setup) {
    try {
        // A non-zero answer makes the library fail the connection.
        return (*static_cast<ITlsContextSetup*>(setup))(static_cast<ssl_ctx_st*>(context)) == 0
                   ? CURLE_OK
                   : CURLE_SSL_CERTPROBLEM;
    } catch (...) {
        return CURLE_SSL_CERTPROBLEM;
    }
}

int ProgressCallback(void* target, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    try {
        // A non-zero answer makes the library abort the transfer, and a throwing target aborts it
        // too.
        return static_cast<ITransferProgress*>(target)->MayContinue(static_cast<int64_t>(received)) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

}  // namespace

CurlEasyHandle::CurlEasyHandle() {
    // Construction throws when the library was not initialised. A failed curl_easy_init instead
    // leaves a null handle and CURLE_FAILED_INIT in m_lastResult.
    if (!CurlInitializer::IsInitialized()) {
        throw Exception("Failed to use curl. Curl was not initialized.", 101);
    }
    Create();
}

CurlEasyHandle::~CurlEasyHandle() {
    if (m_handle != nullptr) curl_easy_cleanup(m_handle);
    ProtocolLogRecordStart(LogLevel::Log)
        << "[" << static_cast<const void*>(this) << "] " << std::string(87, '-');
}

void CurlEasyHandle::Create() {
    m_handle = curl_easy_init();
    if (m_handle == nullptr) {
        m_lastResult = CURLE_FAILED_INIT;
        return;
    }
    ApplyBaseOptions();
}

void CurlEasyHandle::ApplyBaseOptions() {
    // Time limits are cleared even without a handle, so no old limit is named in a later time-out
    // message.
    m_timeLimits = TransferTimeLimits();
    if (m_handle == nullptr) return;
    curl_easy_setopt(m_handle, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(m_handle, CURLOPT_DEBUGFUNCTION, &TraceCallback);
    curl_easy_setopt(m_handle, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(m_handle, CURLOPT_SOCKOPTFUNCTION, &SocketOptionCallback);
    curl_easy_setopt(m_handle, CURLOPT_SOCKOPTDATA, this);
    // NOSIGNAL keeps the library from using signals, which matters for a handle used off the main
    // thread. The session cache is off, so each connection does a full handshake.
    curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_handle, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    // The library writes its error text into m_errorDetail, which PerformTransfer clears before
    // each run.
    curl_easy_setopt(m_handle, CURLOPT_ERRORBUFFER, m_errorDetail);
}

void CurlEasyHandle::ResetToBaseOptions() {
    if (m_handle == nullptr) {
        Create();
        return;
    }
    // curl_easy_reset drops every option, callbacks included, so the stored callback objects are
    // forgotten and the base options applied again.
    curl_easy_reset(m_handle);
    m_dataCallback = nullptr;
    m_headerCallback = nullptr;
    m_sslContextCallback = nullptr;
    ApplyBaseOptions();
}

void CurlEasyHandle::Recreate() {
    // Unlike ResetToBaseOptions, this drops the handle together with its connections and caches,
    // then builds a fresh one; if that fails, m_handle stays null.
    if (m_handle != nullptr) curl_easy_cleanup(m_handle);
    m_handle = nullptr;
    m_dataCallback = nullptr;
    m_headerCallback = nullptr;
    m_sslContextCallback = nullptr;
    Create();
}

CURLcode CurlEasyHandle::SetLong(CURLoption option, long value) {
    // libcurl numbers options from a type base, so this range check confirms the option takes a
    // long before it is passed as one.
    QUINDLE_ASSERT(option > CURLOPTTYPE_LONG && option < CURLOPTTYPE_OBJECTPOINT);
    const CURLcode result = Keep(curl_easy_setopt(m_handle, option, value));
    if (result == CURLE_OK) {
        // Kept so that a time-out can name the limit it waited out.
        if (option == CURLOPT_CONNECTTIMEOUT) m_timeLimits.connectSeconds = value;
        if (option == CURLOPT_TIMEOUT) m_timeLimits.totalSeconds = value;
        if (option == CURLOPT_LOW_SPEED_LIMIT) m_timeLimits.lowSpeedBytesPerSecond = value;
        if (option == CURLOPT_LOW_SPEED_TIME) m_timeLimits.lowSpeedSeconds = value;
    }
    return result;
}

CURLcode CurlEasyHandle::SetText(CURLoption option, const char* value) {
    QUINDLE_ASSERT(option > CURLOPTTYPE_OBJECTPOINT && option < CURLOPTTYPE_FUNCTIONPOINT);
    return Keep(curl_easy_setopt(m_handle, option, value));
}

CURLcode CurlEasyHandle::SetHeaderList(CURLoption option, curl_slist* list) {
    QUINDLE_ASSERT(option > CURLOPTTYPE_OBJECTPOINT && option < CURLOPTTYPE_FUNCTIONPOINT);
    return Keep(curl_easy_setopt(m_handle, option, list));
}

CURLcode CurlEasyHandle::SetLarge(CURLoption option, curl_off_t value) {
    QUINDLE_ASSERT(option > CURLOPTTYPE_OFF_T);
    // Only the two speed caps are logged, at debug level.
    if (option == CURLOPT_MAX_SEND_SPEED_LARGE || option == CURLOPT_MAX_RECV_SPEED_LARGE) {
        ProtocolLogRecordStart(LogLevel::Debug) << "[" << static_cast<const void*>(m_handle)
                                                << "] * Bandwidth is throttled to " << value;
    }
    return Keep(curl_easy_setopt(m_handle, option, value));
}

CURLcode CurlEasyHandle::SetBodySource(IHttpBodySource* source) {
    m_dataCallback = source;
    // A null source clears the callback and leaves READDATA as it was.
    if (source == nullptr) return Keep(curl_easy_setopt(m_handle, CURLOPT_READFUNCTION, nullptr));
    CURLcode result = Keep(curl_easy_setopt(m_handle, CURLOPT_READFUNCTION, &ReadCallback));
    if (result != CURLE_OK) return result;
    return Keep(curl_easy_setopt(m_handle, CURLOPT_READDATA, source));
}

CURLcode CurlEasyHandle::SetDataTarget(IHttpResponseSink* sink) {
    m_dataCallback = sink;
    if (sink == nullptr) return Keep(curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, nullptr));
    CURLcode result = Keep(curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, &WriteCallback));
    if (result != CURLE_OK) return result;
    return Keep(curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, sink));
}

CURLcode CurlEasyHandle::SetHeaderTarget(IHeaderLineTarget* target) {
    m_headerCallback = target;
    if (target == nullptr) return Keep(curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, nullptr));
    CURLcode result = Keep(curl_easy_setopt(m_handle, CURLOPT_HEADERFUNCTION, &HeaderCallback));
    if (result != CURLE_OK) return result;
    return Keep(curl_easy_setopt(m_handle, CURLOPT_HEADERDATA, target));
}

CURLcode CurlEasyHandle::SetSslContextSetup(ITlsContextSetup* setup) {
    QUINDLE_ASSERT(setup != nullptr);
    m_sslContextCallback = setup;
    if (setup == nullptr)
        return Keep(curl_easy_setopt(m_handle, CURLOPT_SSL_CTX_FUNCTION, nullptr));
    CURLcode result =
        Keep(curl_easy_setopt(m_handle, CURLOPT_SSL_CTX_FUNCTION, &SslContextCallback));
    if (result != CURLE_OK) return result;
    return Keep(curl_easy_setopt(m_handle, CURLOPT_SSL_CTX_DATA, setup));
}

CURLcode CurlEasyHandle::SetProgressTarget(ITransferProgress* target) {
    // With no target, progress calls are switched off, and any callback and data set earlier stay
    // in place.
    if (target == nullptr) return Keep(curl_easy_setopt(m_handle, CURLOPT_NOPROGRESS, 1L));
    CURLcode result = Keep(curl_easy_setopt(m_handle, CURLOPT_XFERINFOFUNCTION, &ProgressCallback));
    if (result != CURLE_OK) return result;
    result = Keep(curl_easy_setopt(m_handle, CURLOPT_XFERINFODATA, target));
    if (result != CURLE_OK) return result;
    // NOPROGRESS goes to 0 last, once callback and data are both in place; the library calls the
    // callback only while it is 0.
    return Keep(curl_easy_setopt(m_handle, CURLOPT_NOPROGRESS, 0L));
}

CURLcode CurlEasyHandle::GetResponseCode(long& code) {
    long value = 0;
    const CURLcode result = curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &value);
    // code is left untouched when the library cannot report it.
    if (result == CURLE_OK) code = value;
    return result;
}

CURLcode CurlEasyHandle::PerformTransfer() {
    ResetPeerCertificateRefusal();
    m_errorDetail[0] = '\0';
    const auto start = std::chrono::steady_clock::now();
    // Without a handle no transfer runs, and CURLE_FAILED_INIT is its result.
    m_lastResult = m_handle != nullptr ? curl_easy_perform(m_handle) : CURLE_FAILED_INIT;
    // Wall time on the steady clock, kept for the time-out message CheckResult builds.
    m_transferSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long code = 0;
    const CURLcode read = m_handle != nullptr ? GetResponseCode(code) : CURLE_FAILED_INIT;
    LogRecord record = ProtocolLogRecordStart(LogLevel::Log);
    record << "[" << static_cast<const void*>(m_handle) << "] * CURL code - "
           << static_cast<int32_t>(m_lastResult) << ", response code - ";
    if (read == CURLE_OK) {
        record << code;
    } else {
        record << "failed to obtain (" << static_cast<int32_t>(read) << ")";
    }
    return m_lastResult;
}

void CurlEasyHandle::CheckResult(CURLcode result) {
    if (result == CURLE_OK) return;
    long code = 0;
    if (m_handle != nullptr) GetResponseCode(code);
    // Read before the handle is replaced: no byte of the request left
    // while the connect or its TLS handshake was still under way.
    long requestBytes = 0;
    long headerBytes = 0;
    curl_off_t bodyBytes = 0;
    // The sizes are read only for a time-out. A request size above 0 marks the request as sent,
    // and header plus body bytes give what came back.
    if (result == CURLE_OPERATION_TIMEDOUT && m_handle != nullptr) {
        curl_easy_getinfo(m_handle, CURLINFO_REQUEST_SIZE, &requestBytes);
        curl_easy_getinfo(m_handle, CURLINFO_HEADER_SIZE, &headerBytes);
        curl_easy_getinfo(m_handle, CURLINFO_SIZE_DOWNLOAD_T, &bodyBytes);
    }
    // Copied before Recreate, whose Create clears m_timeLimits through ApplyBaseOptions.
    const TransferTimeLimits limits = m_timeLimits;
    if (CurlResultNeedsNewHandle(result, code)) Recreate();
    if (result == CURLE_OPERATION_TIMEDOUT) {
        // With requestBytes 0, the exception says no request was sent, and RequestNeverLeft then
        // treats the failure as one that never reached the peer.
        throw TransferTimedOutException(
            CurlResultText(result, code) + ": " +
                DescribeTimeOut(limits, requestBytes > 0, int64_t{headerBytes} + int64_t{bodyBytes}, m_transferSeconds),
            CurlResultToErrorCode(result), requestBytes > 0);
    }
    if ((result == CURLE_SSL_CONNECT_ERROR || result == CURLE_PEER_FAILED_VERIFICATION) &&
        PeerCertificateRefused()) {
        // Not a lost connection: no retry can make the certificate acceptable.
        throw GeneralSynchronizationException(
            "The server's certificate failed verification: " + CurlResultText(result, code),
            CurlResultToErrorCode(result));
    }
    // Every other failure is mapped by its code, with the response code read before any rebuild.
    ThrowForCurlResult(result, code);
}
