#pragma once

#include <stdsoap2.h>

#include <atomic>
#include <string>

// A reply that runs on: its start, its unit repeated until at least `bytes`
// of it went out, and its end, with the whole length announced (or, when
// `chunked`, in chunks of about 64 KiB), through the runtime's own send
// (TLS on TLS ports) and "Connection: close". `parts` is "START|UNIT|END".
// Sending stops when the client goes or the server stops.
void FakeRunOnReply(struct soap* context, int64_t bytes, const std::string& parts, bool chunked,
                    const std::atomic<bool>& stopping);
