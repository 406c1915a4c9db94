#pragma once

#include <cstdint>
#include <string>

// Protocol-level pieces shared by the HTTP and WebDAV code.
enum HttpMethod : int32_t {
    HttpGet = 0,
    HttpHead = 1,
    HttpPut = 2,
    HttpPost = 3,
    HttpDelete = 4,
    HttpPatch = 5,
    HttpPropfind = 6,
    HttpMkcol = 7,
    HttpCopy = 8,
    HttpMove = 9,
};

// The wire name; an unknown value trips the assertion hook and gives "".
std::string HttpMethodName(int32_t method);

bool IsHttpSuccess(int32_t status);
// "The service answered HTTP 502 (Bad Gateway)": the status and, for the
// statuses a service or its gateway sends, their usual name; never the
// peer's own reason phrase.
std::string DescribeServiceHttpStatus(int32_t status);
bool IsRetryableHttpStatus(int32_t status);
bool IsServerUnavailableHttpStatus(int32_t status);
// Whether a server, or a gateway in front of it, may send this status once
// it had the request in hand: a 408 or a 5xx, but not a 503, which refuses
// the request before any work.
bool MayFollowTheRequestsWork(int32_t status);
bool IsUnauthorizedHttpStatus(int32_t status);

bool IsHttpStatusLine(const std::string& text);
bool IsHeaderBlockEnd(const std::string& text);

bool ParseHttpStatusLine(const std::string& line, uint32_t& major, uint32_t& minor,
                         uint32_t& code, uint32_t& statusClass, std::string& reason);
// The name comes back in lower case; the value trimmed.
bool ParseHttpHeaderLine(const std::string& line, std::string& name, std::string& value);
// The fixed-position date of HTTP headers ("Sun, 06 Nov 1994 08:49:37 GMT")
// as seconds since 1970; a text shorter than 29 characters gives the current time.
int64_t ParseHttpDate(const std::string& text);
std::string GetLastPathSegment(const std::string& path);
