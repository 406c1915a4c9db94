#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

#include "base/Fraction.h"

// The exit code reported while a process still runs.
constexpr int32_t kProcessStillActive = 259;
// The Wait limit that means "no limit".
inline Fraction UnlimitedProcessWait() { return Fraction(9223372036854775807LL, 1); }

// One started child or one running process attached to by id. Handed out
// by shared pointer; dropping it does not end the process. Usable from
// several threads.
class IProcess {
public:
    virtual ~IProcess() = default;

    // The redirected standard streams; code 13200 "Process has invalid
    // <name> stream" for a stream that was not redirected.
    virtual std::ostream& GetInputStream() = 0;
    virtual std::istream& GetOutputStream() = 0;
    virtual std::istream& GetErrorStream() = 0;

    virtual std::string GetExecutablePath() const = 0;
    virtual bool IsRunning() const = 0;
    // kProcessStillActive while it runs; the exit status once it ended, or
    // 128 plus the signal number when a signal ended it; -1 when the code
    // cannot be known (an attached process that is not our child).
    virtual int32_t GetExitCode() const = 0;
    virtual uint32_t GetProcessId() const = 0;
    // True when the process has ended, false when the time (seconds) ran out.
    virtual bool Wait(const Fraction& limit) = 0;
    virtual void WaitForExit() = 0;
    // A signal of the program's signal list (TERM 11, KILL 7, ...); true when sent.
    virtual bool SendSignal(int32_t signal) = 0;
    virtual bool Terminate() = 0;
    virtual bool Kill() = 0;
    // Copies memory of the process; returns the number of bytes read.
    virtual size_t ReadMemory(uint64_t address, size_t size, void* buffer) const = 0;
    // Resident memory in bytes.
    virtual uint64_t GetWorkingSetSize() const = 0;
};
