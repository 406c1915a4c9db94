#pragma once

#include "net/http/CurlEasyHandle.h"
#include "net/http/HttpResponse.h"

class IHttpResponseSink;

// Reads the header lines of one transfer into the response: each status
// line starts a fresh response, so an interim or redirect response leaves
// only the last one's status and headers. Broken lines are logged and skipped.
// The library hands over the blank line that ends a head as a line of its
// own: a reply whose last head never got one was cut inside its head.
class ResponseHeaderParser : public IHeaderLineTarget {
public:
    ResponseHeaderParser(HttpResponse& response, IHttpResponseSink& sink)
        : m_response(response), m_sink(sink) {}

    size_t OnHeaderLine(const char* line, size_t length) override;
    // Whether the last status line's head ended with its blank line.
    bool HeadEnded() const { return m_headEnded; }

private:
    HttpResponse& m_response;
    IHttpResponseSink& m_sink;
    bool m_statusSeen = false;
    bool m_headEnded = false;
};
