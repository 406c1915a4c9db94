#pragma once

#include <string>

#include "core/util/RetryableActionException.h"

// A transfer that waited out a time-out (201): the connect with its TLS
// handshake, the low-speed limit, or the request's time limit. The peer
// may be alive but does not answer: a stall. Whether any byte of the
// request left says whether a call that changes something may go
// elsewhere.
class TransferTimedOutException : public NoConnectionException {
public:
    TransferTimedOutException(const std::string& message, int32_t code, bool requestSent)
        : NoConnectionException(message, code), m_requestSent(requestSent) {}
    [[noreturn]] void Raise() const override { throw *this; }
    bool RequestSent() const { return m_requestSent; }

private:
    bool m_requestSent;
};
