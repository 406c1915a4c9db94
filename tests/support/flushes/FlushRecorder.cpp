/*
 * Defines fsync and fdatasync for the whole program, each routed through Flush, which makes the
 * raw system call. While g_recording is set, Flush first hands the descriptor's path to the hook,
 * then appends a FlushCall after the kernel answers, keeping errno as the call left it. The hook
 * and the call list are function-local statics guarded by one mutex. FlushRecorder's constructor
 * clears them and starts recording; its destructor stops recording and clears again. Calls returns
 * a copy taken under the lock, and FlushedPaths filters that copy.
 */
#include "tests/support/flushes/FlushRecorder.h"

#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {
namespace {

// Read on every flush without taking the mutex, so a program not under a recorder pays only this
// load.
std::atomic<bool> g_recording{false};

std::mutex& CallsMutex() {
    // Function-local statics are built on first use, so a flush from another static initializer
    // still finds them ready.
    static std::mutex mutex;
    return mutex;
}

std::vector<FlushCall>& RecordedCalls() {
    static std::vector<FlushCall> calls;
    return calls;
}

// Under CallsMutex.
std::function<void(const std::string&)>& BeforeFlushHook() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

std::string PathOfDescriptor(int fd) {
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target);
    return length < 0 ? std::string() : std::string(target, static_cast<size_t>(length));
}

// Passes the flush on to the kernel and notes it; errno as the call left it.
int Flush(const char* call, long number, int fd) {
    if (g_recording.load()) {
        // The hook is copied under the lock and run outside it, so a hook that blocks holds no
        // lock of the recorder's and other flushes still go through.
        std::function<void(const std::string&)> hook;
        {
            const std::lock_guard<std::mutex> lock(CallsMutex());
            hook = BeforeFlushHook();
        }
        // The path is read before the flush, as it was when the flush was asked.
        if (hook) hook(PathOfDescriptor(fd));
    }
    // A raw syscall and not the C library's fsync, which this program's own definition would
    // answer, recursing.
    const long result = ::syscall(number, fd);
    if (g_recording.load()) {
        // readlink and push_back may change errno; the caller must see the flush's own errno.
        const int error = errno;
        FlushCall recorded{call, PathOfDescriptor(fd), result == 0};
        {
            const std::lock_guard<std::mutex> lock(CallsMutex());
            RecordedCalls().push_back(std::move(recorded));
        }
        errno = error;
    }
    return static_cast<int>(result);
}

}  // namespace

FlushRecorder::FlushRecorder() {
    // Clearing first drops calls and a hook left by an earlier recorder.
    Clear();
    g_recording.store(true);
}

FlushRecorder::~FlushRecorder() {
    // Recording stops before the clear, so later flushes add nothing to the emptied list.
    g_recording.store(false);
    Clear();
}

std::vector<FlushCall> FlushRecorder::Calls() const {
    const std::lock_guard<std::mutex> lock(CallsMutex());
    return RecordedCalls();
}

std::vector<std::string> FlushRecorder::FlushedPaths() const {
    std::vector<std::string> paths;
    for (const FlushCall& call : Calls()) {
        if (call.succeeded) {
            paths.push_back(call.path);
        }
    }
    return paths;
}

void FlushRecorder::Clear() {
    const std::lock_guard<std::mutex> lock(CallsMutex());
    RecordedCalls().clear();
    BeforeFlushHook() = nullptr;
}

void FlushRecorder::BeforeEachFlush(std::function<void(const std::string& path)> hook) {
    const std::lock_guard<std::mutex> lock(CallsMutex());
    BeforeFlushHook() = std::move(hook);
}

}  // namespace testsupport

extern "C" int fsync(int fd) {
    return testsupport::Flush("fsync", SYS_fsync, fd);
}
extern "C" int fdatasync(int fd) {
    return testsupport::Flush("fdatasync", SYS_fdatasync, fd);
}
