/*
 * Builds a request from a URL, taking host and port from its parse. Each setter writes its header
 * and the typed field it mirrors, keeping the two in step. Header names match without case, so a
 * later setter replaces an earlier value whatever its spelling.
 */
#include "net/http/HttpRequest.h"

#include "core/util/Uri.h"

HttpRequest::HttpRequest(HttpMethod method, std::string url)
    : m_url(std::move(url)), m_method(method) {
    const Uri uri = Uri::Parse(m_url);
    m_host = uri.Host;
    m_port = uri.Port;
    if (m_port.empty()) {
        // Exact case: a scheme in capitals gets the plain port.
        m_port = uri.Scheme == "https" ? "443" : "80";
    }
}

HttpRequest::HttpRequest(HttpMethod method, std::string url, const HttpHeaderMap& headers)
    : HttpRequest(method, std::move(url)) {
    for (const auto& [name, value] : headers) SetHeader(name, value);
}

void HttpRequest::SetHeader(const std::string& name, const std::string& value) {
    const auto found = m_headers.find(name);
    if (found != m_headers.end()) {
        found->second = value;
    } else {
        m_headers.emplace(name, value);
    }
}

void HttpRequest::SetContentLength(int64_t length) {
    SetHeader("Content-Length", std::to_string(length));
    m_contentLength = length;
}

void HttpRequest::SetRange(int64_t first, int64_t last) {
    if (IsQuery()) {
        SetHeader("Range", "bytes=" + std::to_string(first) + "-" + std::to_string(last));
    } else {
        SetHeader("Content-Range",
                  "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/*");
    }
    m_rangeBegin = first;
    m_rangeEnd = last;
}

void HttpRequest::SetRangeFrom(int64_t first) {
    if (IsQuery()) {
        SetHeader("Range", "bytes=" + std::to_string(first) + "-");
    } else {
        SetHeader("content-range", "bytes " + std::to_string(first) + "-" +
                                       std::to_string(first + m_contentLength - 1) + "/*");
    }
    m_rangeBegin = first;
    m_rangeEnd = 0;
}

void HttpRequest::SetContentType(const std::string& type) {
    SetHeader("Content-Type", type);
    m_contentType = type;
}

void HttpRequest::SetTransferEncoding(int32_t mode) {
    m_transferEncoding = mode;
    // Any other mode records the value but neither adds the header nor removes one set earlier.
    if (mode == 1) SetHeader("transfer-encoding", "chunked");
}

std::string HttpRequest::GetHostAndPort() const {
    return m_port.empty() ? m_host : m_host + ":" + m_port;
}

// The lookup ignores case, so a "range" header passed to the constructor counts too.
bool HttpRequest::HasRangeHeader() const { return m_headers.count("Range") != 0; }
