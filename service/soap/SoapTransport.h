#pragma once

#include <stdsoap2.h>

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
// silent ends the call with a connection failure instead of a hang.
struct SoapCallTimeouts {
    int connectSeconds = 10;
    int sendSeconds = 300;
    int receiveSeconds = 300;
};

// Also makes the context note whether a failed transfer waited out its
// limit (DescribeSoapStall).
void ApplySoapTimeouts(struct soap* context, const SoapCallTimeouts& timeouts);

// What the context's last failed receive or send waited out ("The service
// sent nothing for 300 s; ..."); empty when it ended for another reason.
std::string DescribeSoapStall(struct soap* context);
