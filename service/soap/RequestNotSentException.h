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

// A call the node let stall (nothing, or too little, for a whole stall;
// or a connect whose TLS handshake never ended) on a session that ends
// such calls rather than repeating them on the same node. Whether the
// request may have reached the service says whether a changing call may
// go to another node.
class NodeStalledException : public NoConnectionException {
public:
    NodeStalledException(const std::string& message, int32_t code, bool requestMayHaveArrived)
        : NoConnectionException(message, code), m_requestMayHaveArrived(requestMayHaveArrived) {}
    [[noreturn]] void Raise() const override { throw *this; }
    bool RequestMayHaveArrived() const { return m_requestMayHaveArrived; }

private:
    bool m_requestMayHaveArrived;
};
