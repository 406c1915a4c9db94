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
// What the reply's objects take once read is bounded by maxObjectBytes
// (ReplyObjectBound.h): dense rows take more than their bytes. Installing
// it again sets the new bounds. Returns the runtime's code of the
// installation.
int BoundSoapReplies(struct soap* context, int64_t maxReplyBytes, int64_t maxObjectBytes);

// What bound the context's current call broke ("The service's reply is
// larger than the limit of N bytes; ...", "The service's reply would take
// more than N bytes of memory once decoded, this program's own limit on a
// reply's decoded size; ..."); empty when it broke none. Such a
// reply is no lost connection: asking again brings the same.
std::string SoapReplyBoundBroken(struct soap* context);

// Forgets what the previous call of the context noted.
void ResetSoapReplyBound(struct soap* context);

// Frees what the context read of its current reply and gives the freed
// memory back to the system: the allocator would keep a refused reply's
// high-water mark for the rest of the process (a monitor that runs for
// days). The caller drops the response object it read into first.
void ReleaseSoapReply(struct soap* context);
