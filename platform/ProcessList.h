#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One running process as /proc shows it.
struct ProcessEntry {
    uint32_t processId = 0;
    uint32_t parentProcessId = 0;
    // The file name of the executable without its folder; the kernel's
    // short command name where the executable cannot be read (kernel
    // threads, processes of other users).
    std::string executableName;
};

// All processes of /proc at this moment; processes that end while the list
// is read are left out. 0 or the errno of reading /proc itself.
int ListProcesses(std::vector<ProcessEntry>& entries, const std::string& procRoot = "/proc");

// The full path of a process's executable (/proc/<pid>/exe). 0 or the errno.
int ProcessExecutablePath(pid_t processId, std::string& path);

// Resident memory (VmRSS) in bytes; 0 for processes without user memory
// (kernel threads). 0 or the errno.
int ProcessResidentBytes(pid_t processId, uint64_t& bytes);

}  // namespace platform
