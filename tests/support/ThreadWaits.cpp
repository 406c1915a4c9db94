#include "tests/support/ThreadWaits.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace testsupport {

pid_t CurrentThreadId() { return ::gettid(); }

bool WaitUntilThreadWaitsIn(pid_t thread, std::initializer_list<long> calls) {
    if (thread <= 0) return false;
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/syscall";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string seen;
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(path);
        std::string line;
        if (!std::getline(file, line)) return false;  // the thread has ended
        long number = -1;
        std::istringstream(line) >> number;
        const bool waiting = std::find(calls.begin(), calls.end(), number) != calls.end();
        // The line holds the call's arguments, stack and instruction
        // pointers: the same line twice is the same wait.
        if (waiting && line == seen) return true;
        seen = waiting ? line : std::string();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace testsupport
