#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ProcessDescriptors.h"
#include "platform/ProcessImage.h"  // CurrentProcessId

namespace platform {

// The calling process's session (setsid) id.
pid_t CurrentSessionId();

// A process descriptor (pidfd) that stays bound to this very process even
// after its id is reused; readable once the process has ended. 0 or the errno.
int OpenProcessDescriptor(pid_t processId, UniqueDescriptor& descriptor);

// Waits until the process of the descriptor has ended or the time runs out
// (milliseconds; negative = no limit). 0 or the errno; `ended` tells which.
int WaitForProcessDescriptor(int descriptor, long long timeoutMs, bool& ended);

// For a child of this process: collects its end without blocking. `ended`
// is false while it runs; once ended, `exitCode` is its exit status, or
// 128 plus the signal number when a signal ended it (as shells report it).
// 0 or the errno (ECHILD for a process that is not our child or was
// already collected).
int CollectChildExit(int descriptor, bool& ended, int32_t& exitCode);

// Sends a native signal through the process descriptor, so it can never
// reach another process that took over the id. 0 or the errno.
int SendSignalToDescriptor(int descriptor, int nativeSignal);

// Copies memory of another process (process_vm_readv, then /proc/<pid>/mem
// where that is refused). 0 and the bytes copied, or the errno.
int ReadProcessMemory(pid_t processId, uint64_t address, size_t size, void* buffer,
                      size_t& bytesRead);

// A descriptor that a poll wakes up on (eventfd). 0 or the errno.
int CreateWakeUpDescriptor(UniqueDescriptor& descriptor);
void SignalWakeUpDescriptor(int descriptor);
void DrainWakeUpDescriptor(int descriptor);
// Waits until any of the descriptors is readable (timeout ms, -1 = none);
// `readable` gets one flag per descriptor. 0 or the errno (EINTR is retried).
int PollReadable(const std::vector<int>& descriptors, int timeoutMs, std::vector<bool>& readable);

}  // namespace platform
