#include "platform/PhysicalMemory.h"

#include <sys/sysinfo.h>

namespace platform {

uint64_t TotalPhysicalMemoryBytes() {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return 0;
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

}  // namespace platform
