#pragma once

#include <functional>
#include <string>

#include "base/Fraction.h"

// The text of one IP address of the host (the first the resolver gives),
// or the host itself when it already is one. Gives up when the time-out
// (seconds, on the steady clock of GetClock) has passed: the look-up is
// then abandoned, not awaited. Throws SpecificException<105> "DNS name is
// empty", and Exception 101 "Unable to resolve DNS name ..." on a failed
// look-up or "... Timeout reached".
std::string ResolveHostWithTimeout(const Fraction& timeout, const std::string& host);

// The look-up that ResolveHostWithTimeout runs on its own thread: fills
// `address` and returns 0, or returns a getaddrinfo error code.
using HostLookUp = std::function<int(const std::string& host, std::string& address)>;

// Puts a look-up in place of the system resolver while alive, so that tests
// can hold a look-up for as long as they need. Scopes end in reverse order.
class ScopedHostLookUp {
public:
    explicit ScopedHostLookUp(HostLookUp lookUp);
    ~ScopedHostLookUp();
    ScopedHostLookUp(const ScopedHostLookUp&) = delete;
    ScopedHostLookUp& operator=(const ScopedHostLookUp&) = delete;

private:
    HostLookUp m_previous;
};
