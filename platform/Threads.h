#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The kernel's identifier of the calling thread.
int64_t CurrentThreadId();
// The identifier of this process.
int64_t CurrentProcessId();
// Names the calling thread for debuggers and process listings; the kernel
// keeps at most 15 bytes, so longer names are cut.
void SetCurrentThreadName(const std::string& name);
// The calling thread's name as the kernel holds it.
std::string CurrentThreadName();

}  // namespace platform
