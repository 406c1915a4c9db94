#pragma once

#include <string>
#include <vector>

// Reading one directive of nginx.conf the way nginx itself sees it: a
// directive starts its (trimmed) line, a "#" starts a comment, and its
// parameters are blank-separated words, each possibly in double quotes.

// The parameters of the first active (not commented) line whose first word
// is `name`, without the terminating ";"; false when there is none.
bool FindNginxDirective(const std::string& configText, const std::string& name,
                        std::vector<std::string>& parameters);

// The words of a directive's text after its name ("a "b c";" gives a, b c).
std::vector<std::string> SplitNginxParameters(const std::string& text);
