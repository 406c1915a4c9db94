#pragma once

#include <stdsoap2.h>

#include <cstdint>
#include <string>

#include "core/config/ManagementStallLimit.h"
#include "core/config/ProxySettings.h"
#include "core/logging/BrandingIdentityPair.h"

// TLS client set-up of a call context: the server's certificate chain is
// verified against the system's trust store plus the branding pair, and its
// name must match the host the context connects to. A set-up the runtime
// refuses throws through ThrowSoapError.
void ConfigureSoapTls(struct soap* context, const BrandingIdentityPair& identity);

// HTTP proxy of the context from the session options (host, port, user,
// password); an empty text sets none.
void ApplySoapProxySettings(struct soap* context, const SessionOptions& options);

// Waits of one call, in seconds: a server that accepts and then stays
// silent ends the call with a connection failure instead of a hang. A reply
// that brings fewer than lowSpeedBytes in lowSpeedSeconds (a peer that
// trickles a few bytes at a time) ends it the same way; an interval of 0
// or less sets no low-speed limit.
// The TCP connect and the TLS handshake together are bounded by the
// connect time-out. A reply that has run one stall goes on only while it
// has averaged the long-reply floor since its first byte
// (ManagementReplyMayContinue), so that a peer trickling just above the
// low-speed limit still ends while an honest large reply that keeps
// flowing does not. The stall limit is the management nodes' one
// (ManagementStallSeconds).
struct SoapCallTimeouts {
    int connectSeconds = static_cast<int>(ManagementConnectSeconds());
    int sendSeconds = static_cast<int>(ManagementStallSeconds());
    int receiveSeconds = static_cast<int>(ManagementStallSeconds());
    int lowSpeedSeconds = static_cast<int>(ManagementStallSeconds());
    int64_t lowSpeedBytes = ManagementStallLowSpeedBytes();
    // A larger reply, counted off the socket and again as it is parsed
    // (de-chunked and inflated), fails the call after one request, as does
    // one that inflates past the inflation bound (SoapReplyBound.h).
    int64_t maxReplyBytes = 256 * 1024 * 1024;
    // What the reply's objects may take in memory once read, the runtime's
    // buffers for it included (ReplyObjectBound.h): the program's own
    // limit on a reply's decoded size, since dense rows take more than
    // their bytes. Beyond it the call fails the same way. An honest
    // account history of three columns a row as large as the size cap
    // allows comes to at most about 290 MB; with what the program holds
    // besides (27 MB), a reply given up here stays under 400 MB.
    int64_t maxReplyObjectBytes = 320 * 1024 * 1024;
};

// Also makes the context note whether a failed transfer waited out its
// limit (DescribeSoapStall), and refuse replies of a shape the services
// never send (SoapReplyShape.h).
void ApplySoapTimeouts(struct soap* context, const SoapCallTimeouts& timeouts);

// Forgets what the previous call of the context noted; each attempt starts with it.
void BeginSoapCallWatch(struct soap* context);

// Whether the context's current call ended in a stall: the receive time-out
// passed without a byte, the reply ran below the low-speed limit or below
// the long-reply floor once it had run a stall, or the
// connect with its TLS handshake waited out the connect time-out. Such a
// server may be alive but is not answering; a lost connection is not a stall.
bool SoapCallStalled(struct soap* context);

// Whether the current call failed to connect: its request never left.
bool SoapConnectFailed(struct soap* context);
// Whether the current call's failure proves that its request never left:
// a failed connect or a TCP error (null: no call was made).
bool SoapRequestNeverLeft(struct soap* context);

// Whether the peer closed the connection under the current call, in the
// TLS handshake or before the reply was complete, with or without a TLS
// close: a lost connection, though the runtime reports it as a TLS error.
bool SoapPeerClosedConnection(struct soap* context);

// What the context's last failed receive or send waited out ("The service
// sent nothing for 300 s; ..."); empty when it ended for another reason.
std::string DescribeSoapStall(struct soap* context);
