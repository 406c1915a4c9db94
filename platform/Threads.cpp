#include "platform/Threads.h"

#include <pthread.h>
#include <unistd.h>

namespace platform {

int64_t CurrentThreadId() { return static_cast<int64_t>(gettid()); }

int64_t CurrentProcessId() { return static_cast<int64_t>(getpid()); }

void SetCurrentThreadName(const std::string& name) {
    constexpr size_t kLimit = 15;
    pthread_setname_np(pthread_self(), name.substr(0, kLimit).c_str());
}

std::string CurrentThreadName() {
    char buffer[32] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) {
        return std::string();
    }
    return buffer;
}

}  // namespace platform
