#pragma once

#include <cstdint>
#include <string>

#include "net/http/HttpResponse.h"

// Throws the program's exception for an unsuccessful status, with the text
// context, " : ", the reason phrase and " (status)"; the caller's code
// serves the statuses that have none of their own.
[[noreturn]] void ThrowHttpStatusError(const HttpResponse& response, const std::string& context,
                                       int32_t code);
