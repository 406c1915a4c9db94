#include "platform/ProcessControl.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <string>

namespace platform {

pid_t CurrentSessionId() { return ::getsid(0); }

int OpenProcessDescriptor(pid_t processId, UniqueDescriptor& descriptor) {
    if (processId <= 0) {
        return ESRCH;
    }
    // Called through syscall: the C library's header lacks C linkage for C++.
    const int opened = static_cast<int>(::syscall(SYS_pidfd_open, processId, 0));
    if (opened < 0) {
        return errno;
    }
    // pidfd_open sets close-on-exec itself.
    descriptor.Reset(opened);
    return 0;
}

int WaitForProcessDescriptor(int descriptor, long long timeoutMs, bool& ended) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int slice = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - Clock::now())
                                  .count();
            // poll takes an int; long limits are waited in slices.
            slice = left <= 0 ? 0 : static_cast<int>(left > INT_MAX ? INT_MAX : left);
        }
        pollfd entry{descriptor, POLLIN, 0};
        const int result = ::poll(&entry, 1, slice);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (result > 0) {
            if ((entry.revents & (POLLNVAL | POLLERR)) != 0) {
                return EBADF;
            }
            ended = true;
            return 0;
        }
        if (timeoutMs >= 0 && Clock::now() >= deadline) {
            ended = false;
            return 0;
        }
    }
}

int CollectChildExit(int descriptor, bool& ended, int32_t& exitCode) {
    siginfo_t info{};
    if (::waitid(P_PIDFD, static_cast<id_t>(descriptor), &info, WEXITED | WNOHANG) != 0) {
        return errno;
    }
    if (info.si_pid == 0) {
        ended = false;
        return 0;
    }
    ended = true;
    exitCode = info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
    return 0;
}

int SendSignalToDescriptor(int descriptor, int nativeSignal) {
    return ::syscall(SYS_pidfd_send_signal, descriptor, nativeSignal, nullptr, 0) == 0 ? 0 : errno;
}

namespace {

int ReadThroughMemFile(pid_t processId, uint64_t address, size_t size, void* buffer,
                       size_t& bytesRead) {
    const std::string path = "/proc/" + std::to_string(processId) + "/mem";
    UniqueDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsValid()) {
        return errno;
    }
    const ssize_t result = ::pread(file.Get(), buffer, size, static_cast<off_t>(address));
    if (result < 0) {
        return errno;
    }
    bytesRead = static_cast<size_t>(result);
    return 0;
}

}  // namespace

int ReadProcessMemory(pid_t processId, uint64_t address, size_t size, void* buffer,
                      size_t& bytesRead) {
    bytesRead = 0;
    if (size == 0) {
        return 0;
    }
    iovec local{buffer, size};
    iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(address)), size};
    const ssize_t result = ::process_vm_readv(processId, &local, 1, &remote, 1, 0);
    if (result >= 0) {
        bytesRead = static_cast<size_t>(result);
        return 0;
    }
    const int error = errno;
    if (error == EPERM || error == ENOSYS) {
        return ReadThroughMemFile(processId, address, size, buffer, bytesRead);
    }
    return error;
}

int CreateWakeUpDescriptor(UniqueDescriptor& descriptor) {
    const int opened = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (opened < 0) {
        return errno;
    }
    descriptor.Reset(opened);
    return 0;
}

void SignalWakeUpDescriptor(int descriptor) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(descriptor, &one, sizeof one);
}

void DrainWakeUpDescriptor(int descriptor) {
    uint64_t value = 0;
    [[maybe_unused]] const ssize_t read = ::read(descriptor, &value, sizeof value);
}

int PollReadable(const std::vector<int>& descriptors, int timeoutMs, std::vector<bool>& readable) {
    std::vector<pollfd> entries;
    entries.reserve(descriptors.size());
    for (const int descriptor : descriptors) {
        entries.push_back(pollfd{descriptor, POLLIN, 0});
    }
    int result = 0;
    do {
        result = ::poll(entries.data(), entries.size(), timeoutMs);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        return errno;
    }
    readable.assign(descriptors.size(), false);
    for (size_t index = 0; index < entries.size(); ++index) {
        readable[index] = entries[index].revents != 0;
    }
    return 0;
}

}  // namespace platform
