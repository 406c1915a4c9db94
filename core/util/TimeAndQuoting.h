#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/logging/UnixTime.h"

// Waits on the current thread; a negative count waits not at all. An
// interruption point of boost.thread: a thread asked to stop leaves through
// boost::thread_interrupted. Callers ignore the result.
bool SleepFor(int64_t milliseconds);

// The current UTC time in whole seconds (64-bit).
UnixTime GetCurrentUnixTime();

// Writes "%Y-%m-%d %H:%M:%S" in UTC, whatever the machine's time zone.
std::ostream& WriteTimestamp(std::ostream& stream, UnixTime time);

// The text between double quotes, or with mask as many '*' as it has bytes.
std::string QuoteText(const std::string& text, bool mask);

// Joins arguments with blanks, quoting empty ones and ones with a blank.
// Only for display: inner quotes and backslashes are not escaped, so the
// result must never be handed to a shell. Processes get argument vectors.
std::string JoinCommandLine(const std::vector<std::string>& arguments);
