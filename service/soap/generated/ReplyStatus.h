#pragma once

struct soap;

// Corrections of the runtime's reading of a reply, called by the generated
// proxies in place of the runtime's own steps (see PostProcess.cmake).

// Reads the envelope's start tag. An Envelope element in a namespace other
// than the SOAP 1.1 and 1.2 ones is a version mismatch (39); the runtime
// would take it as plain XML and fail later with another status. A 2xx
// answer whose body holds no XML element is 6 (no tag), not the HTTP status.
int ReadReplyEnvelopeStart(struct soap* context);

// Called when the response element could not be read. Reads a Fault in its
// place and gives its status: Server or Receiver 2, Client or Sender 1,
// MustUnderstand 8, VersionMismatch 39, any other code 12, for SOAP 1.1
// and 1.2 alike. Without a Fault the reading status stays (3 for another
// element, 6 for an empty body, 44 or 45 for bad content) and the fault
// code becomes the client's; the runtime would report the HTTP status, or
// success for an empty body.
int ReadReplyFaultStatus(struct soap* context);
