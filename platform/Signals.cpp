#include "platform/Signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kNativeLimit = 65;

std::atomic<int> g_pipeRead{-1};
std::atomic<int> g_pipeWrite{-1};
std::atomic<int32_t> g_forwardedValues[kNativeLimit];

void ForwardingHandler(int nativeSignal) {
    const int savedError = errno;
    if (nativeSignal > 0 && nativeSignal < kNativeLimit) {
        WriteToSelfPipe(g_forwardedValues[nativeSignal].load());
    }
    errno = savedError;
}

}  // namespace

int OpenSelfPipe() {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (g_pipeRead.load() >= 0) return 0;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
    g_pipeWrite.store(ends[1]);
    g_pipeRead.store(ends[0]);
    return 0;
}

int SelfPipeReadDescriptor() { return g_pipeRead.load(); }

bool WriteToSelfPipe(int32_t value) {
    const int descriptor = g_pipeWrite.load();
    if (descriptor < 0) return false;
    // A write of 4 bytes to a pipe is atomic, so values never interleave.
    ssize_t written;
    do {
        written = write(descriptor, &value, sizeof value);
    } while (written < 0 && errno == EINTR);
    return written == static_cast<ssize_t>(sizeof value);
}

bool ReadFromSelfPipe(int32_t& value) {
    const int descriptor = g_pipeRead.load();
    if (descriptor < 0) return false;
    ssize_t got;
    do {
        got = read(descriptor, &value, sizeof value);
    } while (got < 0 && errno == EINTR);
    return got == static_cast<ssize_t>(sizeof value);
}

int SetNativeDisposition(int nativeSignal, NativeDisposition disposition, int32_t forwardedValue) {
    if (nativeSignal <= 0 || nativeSignal >= kNativeLimit) return EINVAL;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    switch (disposition) {
    case NativeDisposition::Default: action.sa_handler = SIG_DFL; break;
    case NativeDisposition::Ignore: action.sa_handler = SIG_IGN; break;
    case NativeDisposition::Forward:
        g_forwardedValues[nativeSignal].store(forwardedValue);
        action.sa_handler = ForwardingHandler;
        action.sa_flags = SA_RESTART;
        break;
    }
    return sigaction(nativeSignal, &action, nullptr) == 0 ? 0 : errno;
}

int IgnoreFileSizeLimitSignal() {
    return SetNativeDisposition(SIGXFSZ, NativeDisposition::Ignore, 0);
}

int RaiseNativeSignal(int nativeSignal) { return raise(nativeSignal); }

int SendNativeSignal(int64_t processId, int nativeSignal) {
    if (processId <= 0) return ESRCH;
    return kill(static_cast<pid_t>(processId), nativeSignal) == 0 ? 0 : errno;
}

int KillProcess(int64_t processId) { return SendNativeSignal(processId, SIGKILL); }

int WaitReadable(const std::vector<int>& descriptors, int timeoutMs, std::vector<bool>& readable) {
    std::vector<pollfd> polled;
    for (int descriptor : descriptors) polled.push_back(pollfd{descriptor, POLLIN, 0});
    int result;
    do {
        result = poll(polled.data(), polled.size(), timeoutMs);
    } while (result < 0 && errno == EINTR);
    readable.assign(descriptors.size(), false);
    if (result < 0) return errno;
    for (size_t i = 0; i < polled.size(); ++i) {
        readable[i] = polled[i].fd >= 0 &&
                      (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    }
    return 0;
}

}  // namespace platform
