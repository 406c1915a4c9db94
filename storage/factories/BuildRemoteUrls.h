#pragma once

#include <string>
#include <vector>

// One base URL per host of the ";"-separated list (empty pieces kept): the
// scheme, the piece up to its first "/", ":", the port, the piece from its
// first "/" on (or "/"), then the path, with nothing added in between.
std::vector<std::string> BuildRemoteUrls(const std::string& scheme, const std::string& hosts,
                                         const std::string& port, const std::string& path);
