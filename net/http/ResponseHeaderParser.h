#pragma once

#include "net/http/CurlEasyHandle.h"
#include "net/http/HttpResponse.h"

class IHttpResponseSink;

// Reads the header lines of one transfer into the response: each status
// line starts a fresh response, so an interim or redirect response leaves
// only the last one's status and headers. Broken lines are logged and skipped.
class ResponseHeaderParser : public IHeaderLineTarget {
public:
    ResponseHeaderParser(HttpResponse& response, IHttpResponseSink& sink)
        : m_response(response), m_sink(sink) {}

    size_t OnHeaderLine(const char* line, size_t length) override;

private:
    HttpResponse& m_response;
    IHttpResponseSink& m_sink;
};
