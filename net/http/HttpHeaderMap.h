#pragma once

#include <map>
#include <string>

// Header names compare without regard to ASCII case; a key keeps the
// spelling of its first insertion.
struct HeaderNameLess {
    bool operator()(const std::string& left, const std::string& right) const;
};

using HttpHeaderMap = std::map<std::string, std::string, HeaderNameLess>;

bool HeaderNamesEqual(const std::string& left, const std::string& right);
std::string AsciiLower(std::string text);
