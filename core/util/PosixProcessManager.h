#pragma once

#include "core/util/IProcessManager.h"

// Starts processes with posix_spawn and an argument vector (never a shell),
// attaches through process descriptors and lists processes from /proc.
// Starting as another user or in another session has no counterpart here
// and fails with a clear error. Holds no state.
class PosixProcessManager : public IProcessManager {
public:
    bool CanStartProcess(const ProcessStartInfo& request) override;
    std::shared_ptr<IProcess> StartProcess(const ProcessStartInfo& request) override;
    std::shared_ptr<IProcess> AttachToProcess(int32_t processId) override;
    std::unique_ptr<IForwardIterator<ProcessInfo>> EnumerateProcesses() override;
};

// The program's process manager: forwards to the system's implementation.
class ProcessManager : public IProcessManager {
public:
    ProcessManager();
    ~ProcessManager() override;

    bool CanStartProcess(const ProcessStartInfo& request) override;
    std::shared_ptr<IProcess> StartProcess(const ProcessStartInfo& request) override;
    std::shared_ptr<IProcess> AttachToProcess(int32_t processId) override;
    std::unique_ptr<IForwardIterator<ProcessInfo>> EnumerateProcesses() override;

private:
    std::unique_ptr<PosixProcessManager> m_implementation;
};
