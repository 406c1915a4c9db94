#pragma once

#include <stdsoap2.h>

#include <string>

#include "base/Exception.h"
#include "base/MessageStream.h"

// An answer that does not fit the expected protocol or schema (code 211).
// Constructing one logs it at Warning level.
class IncompatibleProtocolException : public Exception {
public:
    explicit IncompatibleProtocolException(const std::string& message);
};

[[noreturn]] void ThrowIncompatibleProtocol(MessageStream stream);

// An HTTP error status that the service, or a gateway in front of it, sent
// for the request (408 or a 5xx) without a fault of the service's own: the
// request reached the service, which may have carried it out. Code 101, as
// any other failure of a call.
class SoapFailureStatusException : public Exception {
public:
    explicit SoapFailureStatusException(const std::string& message) : Exception(message, 101) {}
};

// The runtime's fault text of the context's current error, or
// "Unknown SOAP error." when it has none.
std::string GetSoapErrorText(struct soap* context);

// Returns only for code 0. Connection failures (end of input, TCP errors,
// HTTP 408/502/504) give NoConnectionException 206; answers outside the
// protocol IncompatibleProtocolException 211; a reply over its bound or
// with a head line the runtime cannot take ReplyRefusedException 101; any
// other 5xx without the service's own fault SoapFailureStatusException 101
// (a Client fault is a refusal of the request, not a failure with it in
// hand); anything else Exception 101,
// with the TLS library's detail for a TLS failure. The calling thread's
// TLS error queue is emptied either way, so no stale entry reaches a
// later call.
void ThrowSoapError(struct soap* context, int code);

// Throws ReplyRefusedException 211 with the refusal when the context
// refused its reply for its shape (SoapReplyShape.h). Not an
// IncompatibleProtocolException: no reading mode makes such a reply
// acceptable, so nothing asks again.
void ThrowIfSoapReplyRefused(struct soap* context);

// Whether the failure is a reply that leaves open whether the service
// carried out the request: a whole reply that could not be read (one that
// does not parse, IncompatibleProtocolException, or one refused for its
// shape, size or head, ReplyRefusedException) or an error status without
// the service's own fault (SoapFailureStatusException). The request reached
// the service, so a change it was asked for may have been made.
bool IsInconclusiveSoapReply(const Exception& failure);

// Returns only for code 0 and a reply that was not refused. A Server fault
// whose detail carries an operation result throws Exception with the
// service's code and message; every other failure goes to ThrowSoapError.
void CheckSoapResult(int code, struct soap* context);
