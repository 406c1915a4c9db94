#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/http/CurlResultMapping.h"

class IHttpBodySource;
class IHttpResponseSink;
struct ssl_ctx_st;

// Receives each raw header line of a transfer (with its CR LF).
class IHeaderLineTarget {
public:
    virtual size_t OnHeaderLine(const char* line, size_t length) = 0;
    virtual ~IHeaderLineTarget() = default;
};

// Told of a running transfer's progress at each of the library's reports
// (at least once a second); false stops the transfer
// (CURLE_ABORTED_BY_CALLBACK).
class ITransferProgress {
public:
    virtual bool MayContinue(int64_t bytesReceived) = 0;
    virtual ~ITransferProgress() = default;
};

// Sets up the TLS context of each new connection.
class ITlsContextSetup {
public:
    virtual int operator()(ssl_ctx_st* context) = 0;
    virtual ~ITlsContextSetup() = default;
};

// One libcurl easy handle with the base options every transfer starts from:
// the masked trace into the "Protocol" log, keep-alive and 1 MiB buffers on
// new connections, no signals, no TLS session cache. No exception ever
// crosses the library's callbacks. Used by one thread at a time.
class CurlEasyHandle {
public:
    // Throws Exception 101 unless CurlInitializer has run.
    CurlEasyHandle();
    ~CurlEasyHandle();
    CurlEasyHandle(const CurlEasyHandle&) = delete;
    CurlEasyHandle& operator=(const CurlEasyHandle&) = delete;

    void ResetToBaseOptions();
    // A new library handle, so that the next transfer opens a new connection.
    void Recreate();

    CURLcode SetLong(CURLoption option, long value);
    CURLcode SetText(CURLoption option, const char* value);
    CURLcode SetHeaderList(CURLoption option, curl_slist* list);
    CURLcode SetLarge(CURLoption option, curl_off_t value);

    CURLcode SetBodySource(IHttpBodySource* source);
    CURLcode SetDataTarget(IHttpResponseSink* sink);
    CURLcode SetHeaderTarget(IHeaderLineTarget* target);
    CURLcode SetSslContextSetup(ITlsContextSetup* setup);
    // Asks the target at each progress report whether the transfer goes on.
    CURLcode SetProgressTarget(ITransferProgress* target);

    // The last response code; written only on success.
    CURLcode GetResponseCode(long& code);
    CURLcode PerformTransfer();
    // Returns for 0; otherwise replaces the handle where the failure asks
    // for it and throws the mapped exception.
    void CheckResult(CURLcode result);

    CURLcode LastResult() const { return m_lastResult; }
    // The library's own account of the last transfer's failure; often empty.
    std::string LastErrorDetail() const { return m_errorDetail; }
    CURL* Native() const { return m_handle; }

private:
    void Create();
    void ApplyBaseOptions();
    CURLcode Keep(CURLcode result) { return m_lastResult = result; }

    CURL* m_handle = nullptr;
    CURLcode m_lastResult = CURLE_OK;
    // The time limits given for the next or last transfer.
    TransferTimeLimits m_timeLimits;
    // How long the last transfer ran, in seconds.
    double m_transferSeconds = 0;
    char m_errorDetail[CURL_ERROR_SIZE] = {};
    void* m_dataCallback = nullptr;
    IHeaderLineTarget* m_headerCallback = nullptr;
    ITlsContextSetup* m_sslContextCallback = nullptr;
};
