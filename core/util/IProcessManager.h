#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/util/IProcess.h"
#include "core/util/ProcessStartInfo.h"
#include "core/util/IForwardIterator.h"

// One running process as the process list shows it.
struct ProcessInfo {
    uint32_t processId = 0;
    uint32_t parentProcessId = 0;
    // The executable's file name without its folder.
    std::string executableName;
};

// Starts, attaches to and lists local processes.
class IProcessManager {
public:
    virtual ~IProcessManager() = default;
    // Whether this system can start the request at all (no other user, no
    // other session).
    virtual bool CanStartProcess(const ProcessStartInfo& request) = 0;
    // The child runs when this returns.
    virtual std::shared_ptr<IProcess> StartProcess(const ProcessStartInfo& request) = 0;
    // -1 means the calling process.
    virtual std::shared_ptr<IProcess> AttachToProcess(int32_t processId) = 0;
    virtual std::unique_ptr<IForwardIterator<ProcessInfo>> EnumerateProcesses() = 0;
};
