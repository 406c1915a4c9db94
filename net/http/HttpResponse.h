#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "net/http/HttpHeaderMap.h"

// The outcome of one transfer: the last status line and its headers.
struct HttpResponse {
    HttpResponse() = default;
    HttpResponse(HttpResponse&&) noexcept = default;
    HttpResponse& operator=(HttpResponse&&) noexcept = default;
    HttpResponse(const HttpResponse&) = default;
    HttpResponse& operator=(const HttpResponse&) = default;

    // The first and last positions of "content-range" ("bytes F-L/T");
    // (0, 0) when it is missing or malformed.
    std::pair<int64_t, int64_t> GetContentRange() const;

    uint32_t m_versionMajor = 0;
    uint32_t m_versionMinor = 0;
    int32_t m_statusCode = 0;
    int32_t m_statusClass = 0;
    std::string m_reasonPhrase;
    // "x-errorcode" read as a decimal number; 0 when absent.
    int32_t m_errorCode = 0;
    std::string m_errorMessage;
    // Names in ASCII lower case.
    HttpHeaderMap m_headers;
};

// Reads "bytes F-L/T" (and nothing else) into F and L.
bool ParseContentRange(const std::string& value, int64_t& first, int64_t& last);
