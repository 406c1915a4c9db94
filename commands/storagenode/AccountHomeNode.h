#pragma once

#include <string>

#include "core/logging/BrandingIdentityPair.h"

// The address ("host[:port]") of the node that serves an account, asked of
// the management service named in the branding file by the account's
// token. Empty when it is unknown or the answer is not a plain address;
// every reason is logged as a Warning with the given prefix.
std::string GetAccountHomeNode(const BrandingIdentityPair& identity, const std::string& token,
                               const std::string& logPrefix);

// True for "host" or "host:port": a DNS name, an IPv4 address or a
// bracketed IPv6 address, and a port from 1 to 65535. Nothing else (a
// scheme, a path, credentials, blanks) may come along.
bool IsHostAndPort(const std::string& text);
