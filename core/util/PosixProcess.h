#pragma once

#include <sys/types.h>

#include <mutex>

#include "core/util/IProcess.h"
#include "core/util/ProcessStream.h"
#include "platform/ProcessDescriptors.h"

// A process watched through its process descriptor (pidfd), so that waits,
// signals and the state centre can never reach another process that took
// over its id. A child of ours also reports its exit status.
class PosixProcess : public IProcess {
public:
    // A started child with the parent's ends of its redirected streams
    // (invalid descriptors for streams that were not redirected).
    PosixProcess(pid_t processId, platform::UniqueDescriptor processDescriptor,
                 platform::UniqueDescriptor input, platform::UniqueDescriptor output,
                 platform::UniqueDescriptor error);
    // A running process attached to by id: no streams, no exit status.
    PosixProcess(pid_t processId, platform::UniqueDescriptor processDescriptor);
    ~PosixProcess() override;
    PosixProcess(const PosixProcess&) = delete;
    PosixProcess& operator=(const PosixProcess&) = delete;

    std::ostream& GetInputStream() override;
    std::istream& GetOutputStream() override;
    std::istream& GetErrorStream() override;
    std::string GetExecutablePath() const override;
    bool IsRunning() const override;
    int32_t GetExitCode() const override;
    uint32_t GetProcessId() const override;
    bool Wait(const Fraction& limit) override;
    void WaitForExit() override;
    bool SendSignal(int32_t signal) override;
    bool Terminate() override;
    bool Kill() override;
    size_t ReadMemory(uint64_t address, size_t size, void* buffer) const override;
    uint64_t GetWorkingSetSize() const override;

private:
    void Register();
    // Whether it ended; for a child also collects its exit status once.
    bool HasEnded() const;

    pid_t m_processId;
    platform::UniqueDescriptor m_processDescriptor;
    bool m_isChild;
    mutable std::mutex m_exitMutex;
    mutable bool m_exited = false;
    mutable int32_t m_exitCode = -1;
    ProcessStream m_input;
    ProcessStream m_output;
    ProcessStream m_error;
};

// Milliseconds of a Wait limit in seconds; -1 for the unlimited value.
// Throws the numeric-conversion errors ("bad numeric conversion: negative
// overflow" / "positive overflow") for limits outside 0 to 4294967295 ms.
long long WaitLimitToMilliseconds(const Fraction& limit);

// The native number of a signal of the program's signal list, 0 for none.
int NativeSignalOfProcessSignal(int32_t signal);
