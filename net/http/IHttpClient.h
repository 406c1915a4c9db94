#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "base/Fraction.h"
#include "net/http/HttpRequest.h"
#include "net/http/HttpResponse.h"

// The request body, pulled by the client.
class IHttpBodySource {
public:
    // Writes at most `capacity` bytes into `buffer` and returns their
    // number; 0 ends the body. An exception aborts the transfer.
    virtual size_t Read(char* buffer, size_t capacity) = 0;
    virtual ~IHttpBodySource() = default;
};

// Receives the response while it arrives.
class IHttpResponseSink {
public:
    // Every status line, interim and redirect ones included.
    virtual void OnStatus(int32_t statusCode, const std::string& reasonPhrase) = 0;
    // Every header line: the name in lower case, the value trimmed.
    virtual void OnHeader(const std::string& name, const std::string& value) = 0;
    // Body bytes; returning less than `size`, or throwing, stops the transfer.
    virtual size_t OnData(const char* data, size_t size) = 0;
    virtual ~IHttpResponseSink() = default;
};

// One request object: any number of transfers one after another over one
// kept connection. Used by one thread at a time.
class IHttpRequest {
public:
    // Asks a running transfer to stop; nothing when abort is disabled.
    virtual void Abort() = 0;
    virtual ~IHttpRequest() = default;
    // Runs one transfer; a served response returns whatever its status.
    virtual HttpResponse& Perform(HttpResponse& response, const HttpRequest& request,
                                  IHttpBodySource& body, IHttpResponseSink& sink,
                                  bool includeHeadersInBody) = 0;
};

// The factory of request objects. A client may be shared by threads, each
// with its own request objects.
class IHttpClient {
public:
    // A non-empty user makes every transfer use basic authentication.
    // timeLimit is in seconds; 0 or less sets no overall limit.
    virtual std::unique_ptr<IHttpRequest> CreateRequest(const std::string& user,
                                                        const std::string& password,
                                                        const Fraction& timeLimit,
                                                        bool abortDisabled) = 0;
    virtual ~IHttpClient() = default;
};

// Request objects without credentials.
class IHttpRequestFactory {
public:
    virtual std::unique_ptr<IHttpRequest> CreateRequest(const Fraction& timeLimit,
                                                        bool abortDisabled) = 0;
    virtual ~IHttpRequestFactory() = default;
};
