#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// What the process does when a native signal arrives. Forward: the native
// handler only writes the value given for that signal into the self-pipe
// (async-signal-safe); a thread reads it from there and does the work.
enum class NativeDisposition { Default, Ignore, Forward };

// Creates the process's self-pipe once; 0 or the error number.
int OpenSelfPipe();
// The read end of the self-pipe (-1 before OpenSelfPipe succeeded).
int SelfPipeReadDescriptor();
// Writes a 4-byte value into the self-pipe; usable from signal handlers.
bool WriteToSelfPipe(int32_t value);
// Reads the next 4-byte value from the self-pipe; false when none is there.
bool ReadFromSelfPipe(int32_t& value);

// Installs the disposition for a native signal number; 0 or the error number.
int SetNativeDisposition(int nativeSignal, NativeDisposition disposition, int32_t forwardedValue);

// Makes a write past the process's file-size limit (RLIMIT_FSIZE) fail
// with EFBIG, which its writer reports naming the file, instead of ending
// the process without a word (SIGXFSZ). 0 or the error number.
int IgnoreFileSizeLimitSignal();

// Raises a native signal in this process; the result of raise (0 = sent).
int RaiseNativeSignal(int nativeSignal);
// Sends a native signal to another process; 0 or the error number.
int SendNativeSignal(int64_t processId, int nativeSignal);

// Ends another process at once with the system's KILL signal; 0 or the error number.
int KillProcess(int64_t processId);

// Waits until one of the descriptors can be read or the time-out (ms,
// -1 = none) passes; the flags tell which are readable. 0 or the error number.
int WaitReadable(const std::vector<int>& descriptors, int timeoutMs, std::vector<bool>& readable);

}  // namespace platform
