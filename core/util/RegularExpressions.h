#pragma once

#include <string>
#include <vector>

// Regular expressions in Perl syntax unless other boost syntax flags are
// given (0 = default). The pattern is compiled on every call; an invalid
// pattern throws boost's own error.

// True when the whole text matches.
bool RegexMatch(const std::string& text, const std::string& pattern, unsigned flags = 0);
// True when the whole text matches; `groups` receives the whole match and
// every group's text in order (the empty text for a group that took no part).
bool RegexMatchGroups(const std::string& text, const std::string& pattern, unsigned flags,
                      std::vector<std::string>& groups);
// Every match replaced ("$1" and so on name groups).
std::string RegexReplace(const std::string& text, const std::string& pattern,
                         const std::string& replacement, unsigned flags = 0);
