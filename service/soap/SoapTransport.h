#pragma once

#include <stdsoap2.h>

#include <cstdint>
#include <string>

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
struct SoapCallTimeouts {
    int connectSeconds = 10;
    int sendSeconds = 300;
    int receiveSeconds = 300;
    int lowSpeedSeconds = 300;
    int64_t lowSpeedBytes = 300 * 1024;
    // A larger reply (after decompression) fails the call.
    int64_t maxReplyBytes = 256 * 1024 * 1024;
};

// Also makes the context note whether a failed transfer waited out its
// limit (DescribeSoapStall).
void ApplySoapTimeouts(struct soap* context, const SoapCallTimeouts& timeouts);

// Whether the context's current call ended in a stall: the receive time-out
// passed without a byte, or the reply ran below the low-speed limit. Such a
// server may be alive but is not answering; a lost connection is not a stall.
bool SoapCallStalled(struct soap* context);

// What the context's last failed receive or send waited out ("The service
// sent nothing for 300 s; ..."); empty when it ended for another reason.
std::string DescribeSoapStall(struct soap* context);
