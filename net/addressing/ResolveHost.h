#pragma once

#include <string>

#include "app/base/Fraction.h"

// The text of one IP address of the host (the first the resolver gives),
// or the host itself when it already is one. Gives up when the time-out
// (seconds, on the steady clock of GetClock) has passed: the look-up is
// then abandoned, not awaited. Throws SpecificException<105> "DNS name is
// empty", and Exception 101 "Unable to resolve DNS name ..." on a failed
// look-up or "... Timeout reached".
std::string ResolveHostWithTimeout(const Fraction& timeout, const std::string& host);
