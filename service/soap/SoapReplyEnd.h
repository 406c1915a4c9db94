#pragma once

#include <stdsoap2.h>

#include <string>

// How a call's reply ends, and whether its HTTP head could be read, kept as
// a runtime plug-in of the context: a
// reply is cut short when its connection ends (a FIN, a reset, a TLS close,
// or a read that gave up) after the reply's first byte and before the reply
// was whole: inside its HTTP head, short of its Content-Length, before its
// last chunk, or, for a reply that runs to the connection's end, while the
// parser still wanted more of the envelope. The runtime reports such a reply
// as one that does not parse; it is a lost connection. Installing it again
// changes nothing. Returns the runtime's code of the installation.
int WatchSoapReplyEnd(struct soap* context);

// What cut the current call's reply short ("The service closed the
// connection before its answer was complete"); empty when its reply, if
// any came, was whole.
std::string DescribeSoapReplyCut(struct soap* context);

// Why the current call's reply has an HTTP head the runtime could not read
// (a status or header line longer than the runtime takes), naming the
// line and the runtime's limit; empty when its head, if any came, was read
// or ended with the connection. The runtime itself reports the first as
// HTTP 414 and the second as the reply's own status.
std::string DescribeSoapHeadRefusal(struct soap* context);

// Forgets what the previous call of the context noted; each call does so
// as it starts sending.
void ResetSoapReplyEnd(struct soap* context);

// Whether the current call's reply was read to its end and its connection
// may carry the next call: the runtime ended the reply (its envelope, and
// its Content-Length or its last chunk) without a failure, and nothing
// asked to close the connection. A reply the generated readers refused
// part way (a value, a length, a member missing) is not: its rest is still
// on the connection, where the next call would read it as its own reply.
bool SoapReplyEnded(struct soap* context);

// Closes the context's connection unless its current call's reply ended
// (SoapReplyEnded): the next call then makes a new one. The context's
// error and the failure's texts stay as they were.
void CloseSoapConnectionUnlessReplyEnded(struct soap* context);

// CloseSoapConnectionUnlessReplyEnded as the scope of one call ends, also
// by an exception: after the call's failure has become an exception, so
// that the close touches none of its details.
class SoapReplyEndGuard {
public:
    explicit SoapReplyEndGuard(struct soap* context) : m_context(context) {}
    ~SoapReplyEndGuard() { CloseSoapConnectionUnlessReplyEnded(m_context); }
    SoapReplyEndGuard(const SoapReplyEndGuard&) = delete;
    SoapReplyEndGuard& operator=(const SoapReplyEndGuard&) = delete;

private:
    struct soap* m_context;
};
