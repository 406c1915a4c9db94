#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Names the calling thread for debuggers and process listings; the system
// keeps at most 15 bytes, so longer names are cut (at a character boundary).
void NameCurrentThread(const std::string& name);
// The system's identifier of the calling thread.
int64_t CurrentThreadSystemId();

}  // namespace platform
