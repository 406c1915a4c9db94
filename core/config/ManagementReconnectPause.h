#pragma once

#include <cstdint>

// How long a management session waits before it sends a call again on a
// new connection after the old one was lost: 5000 ms, or
// "ReconnectPauseMilliseconds" in the "Network" section of the
// configuration file: whole milliseconds from 1 to 60000, read once a
// process. Any other value is said once on standard error and in the log,
// naming the file and the value, and 5000 ms is used; the pause in force is
// logged once. The program-level tests shorten it, as the real program
// cannot take the clock seam.
int64_t ManagementReconnectPauseMilliseconds();

// A pause of the same kind that is shorter by default (a log-in tried
// again, the JSON-RPC session's waits between attempts): the usual one, or
// the reconnect pause when that is shorter.
int64_t ManagementRetryPauseMilliseconds(int64_t usual);
