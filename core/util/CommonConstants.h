#pragma once

#include <cstdint>

#include "base/Fraction.h"

// Fixed values of the common library read by the database layer and the
// HTTP client. Each is defined once and never changes.

// Busy time-out of every SQLite connection: one minute in milliseconds.
extern const int32_t BusyTotalSleepMs;
inline constexpr char SqliteBeginStatement[] = "BEGIN;";
inline constexpr char SqliteCommitStatement[] = "COMMIT;";
inline constexpr char SqliteRollbackStatement[] = "ROLLBACK;";

inline constexpr char HostHeader[] = "Host";
inline constexpr char ProxyAuthorizationHeader[] = "Proxy-Authorization";
inline constexpr char RangeHeader[] = "Range";
inline constexpr char UserAgentHeader[] = "User-Agent";
// Time allowed for resolving the proxy's host name, in seconds.
extern const Fraction ProxyResolveTimeLimit;
