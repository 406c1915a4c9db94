#pragma once

#include <cstdint>

namespace platform {

// The machine's total physical memory in bytes; 0 when it cannot be read.
uint64_t TotalPhysicalMemoryBytes();

}  // namespace platform
