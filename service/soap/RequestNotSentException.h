#pragma once

#include <string>

#include "core/util/RetryableActionException.h"

// A lost connection that proves the call never reached the service: the
// connection was never made, or the log-in the call needed failed first.
// Another node may take such a call, also one that changes something.
class RequestNotSentException : public NoConnectionException {
public:
    RequestNotSentException(const std::string& message, int32_t code) : NoConnectionException(message, code) {}
    [[noreturn]] void Raise() const override { throw *this; }
};
