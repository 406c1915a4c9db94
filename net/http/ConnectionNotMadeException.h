#pragma once

#include <exception>
#include <string>

#include "core/util/RetryableActionException.h"

// A transfer that failed before any byte of its request left: the name
// look-up failed, the connection was refused, or its TLS handshake failed.
// The peer never saw the request, so another peer may take it, also one
// that changes something.
class ConnectionNotMadeException : public NoConnectionException {
public:
    ConnectionNotMadeException(const std::string& message, int32_t code) : NoConnectionException(message, code) {}
    [[noreturn]] void Raise() const override { throw *this; }
};

// Whether the failure proves that no byte of the request left: a
// connection never made, or a connect with its TLS handshake that ran out
// of time. Anything else that broke a connection may have come after the
// peer took the request.
bool RequestNeverLeft(const std::exception& failure);
