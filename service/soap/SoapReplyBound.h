#pragma once

#include <stdsoap2.h>

#include <cstdint>
#include <string>

// The size bound of a call's reply, kept as a runtime plug-in of the
// context: the bytes off the socket (head, chunk framing and compressed
// body included) and the bytes handed to the parser (de-chunked and
// inflated) are counted as they arrive, each against maxReplyBytes, and a
// compressed reply against the inflation bound too. The runtime's own
// length limit misses chunked and compressed replies; this one does not.
// Installing it again sets the new bound. Returns the runtime's code of
// the installation.
int BoundSoapReplies(struct soap* context, int64_t maxReplyBytes);

// What bound the context's current call broke ("The service's reply is
// larger than the limit of N bytes; ..."); empty when it broke none. Such
// a reply is no lost connection: asking again brings the same.
std::string SoapReplyBoundBroken(struct soap* context);

// Forgets what the previous call of the context noted.
void ResetSoapReplyBound(struct soap* context);
