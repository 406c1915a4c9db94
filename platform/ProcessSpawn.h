#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// What the child gets: its argument vector (the first element names the
// program, searched in PATH when it has no slash), an optional working
// folder and, for each standard stream, a descriptor to take its place.
// With no descriptor given at all the child shares the caller's streams;
// once at least one is given, the others read from and write to /dev/null
// rather than being left closed (a closed 0, 1 or 2 would be reused by the
// child's next open).
struct SpawnRequest {
    std::vector<std::string> arguments;
    std::string workingDirectory;
    int standardInput = -1;
    int standardOutput = -1;
    int standardError = -1;
};

// Starts the child with posix_spawn: no shell, no joined command line, so
// no argument can be split or reinterpreted. 0 and the child's id, or the
// errno (also for a program that cannot be executed).
int SpawnProcess(const SpawnRequest& request, pid_t& processId);

}  // namespace platform
