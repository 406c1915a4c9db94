#pragma once

#include <cstdint>
#include <string>

#include "net/http/HttpResponse.h"

// Throws the failure of a status the WebDAV catalog does not accept: the
// text "[WebDAV Protocol] " + text, then " : ", the reason phrase and the
// status in parentheses. 404 is ResourceNotFoundException; 408, 502, 503
// and 504 a NoConnectionException (206; 503 with its two-hour limit);
// 401 UnauthorizedException. A 500 is a general failure of the given code:
// a server that fails the request is not a server that is away, and two
// hours of retries would only hide the fault.
[[noreturn]] void ThrowWebDavStatusError(const HttpResponse& response, const std::string& text,
                                         int32_t code);
