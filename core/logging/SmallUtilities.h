#pragma once

#include <cstdint>
#include <string>

#include "base/Exception.h"

// The file's bytes unchanged; a file that cannot be opened gives "".
std::string ReadWholeFile(const std::string& path);

// Copies the value of key into value and returns true when the map holds the
// key (by the map's own ordering); otherwise leaves value alone.
template <typename Map>
bool TryGetMapValue(const Map& map, const typename Map::key_type& key, typename Map::mapped_type& value) {
    const auto found = map.find(key);
    if (found == map.end()) return false;
    value = found->second;
    return true;
}

// An Exception whose message is also written as one log record at level Error.
Exception ConstructLoggedException(const std::string& message, int32_t code);
