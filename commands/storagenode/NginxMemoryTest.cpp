#include "commands/storagenode/NginxMemoryTest.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "base/Exception.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/logging/Signal.h"
#include "core/logging/SignalSupport.h"
#include "core/util/IClock.h"
#include "core/util/PosixProcessManager.h"
#include "platform/PhysicalMemory.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNginxExecutable = "nginx";
// nginx, then the storage node's own services that run beside it.
constexpr const char* kWatchedProcessNames[] = {kNginxExecutable, "zorv-storage-service",
                                                "zorv-restore-service", "zorv-livebr-service"};
constexpr int64_t kGracefulStopWaitMs = 15000;
constexpr int64_t kTermToKillWaitMs = 1000;

struct ProcessMemoryUsage {
    uint32_t processId = 0;
    uint32_t parentProcessId = 0;
    std::shared_ptr<IProcess> process;
    std::string executablePath;
    int64_t memory = 0;  // whole MiB
};

LogRecord MemoryTestRecord(int32_t level, const char* function) {
    LogRecord record = LogRecordStart(level);
    record << "[`anonymous-namespace'::" << function << "] ";
    return record;
}

bool ExecutableLiesUnder(const fs::path& folder, const std::string& path) {
    std::error_code error;
    const fs::path base = fs::weakly_canonical(folder, error);
    if (error) return false;
    const fs::path file = fs::weakly_canonical(path, error);
    if (error) return false;
    const auto [end, rest] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    return end == base.end() && rest != file.end();
}

std::vector<ProcessMemoryUsage> GetMemoryConsumption(const std::string& name, const std::string& installFolder) {
    std::vector<ProcessMemoryUsage> found;
    ProcessManager manager;
    auto processes = manager.EnumerateProcesses();
    ProcessInfo info;
    while (processes->Next(info)) {
        if (info.executableName != name) continue;
        try {
            ProcessMemoryUsage usage;
            usage.processId = info.processId;
            usage.parentProcessId = info.parentProcessId;
            usage.process = manager.AttachToProcess(static_cast<int32_t>(info.processId));
            usage.executablePath = usage.process->GetExecutablePath();
            // Another installation's or the system's process is not ours to stop.
            if (!ExecutableLiesUnder(installFolder, usage.executablePath)) continue;
            usage.memory = static_cast<int64_t>(usage.process->GetWorkingSetSize() / 1048576);
            found.push_back(usage);
        } catch (const Exception&) {
            // Ended meanwhile or not readable: nothing to act on.
        }
    }
    MemoryTestRecord(LogLevel::Log, "GetMemoryConsumption") << "'" << name << "' instances found: " << found.size();
    return found;
}

bool TooMuchMemoryUsed(const ProcessMemoryUsage& usage, int32_t total, int32_t threshold) {
    const double share = static_cast<double>(usage.memory) / static_cast<double>(total) * 100.0;
    if (share <= threshold) return false;
    MemoryTestRecord(LogLevel::Warning, "TooMuchMemoryUsed")
        << "Memory threshold " << threshold << "% reached by process id: " << usage.processId << " , path: \""
        << usage.executablePath << "\", memory usage: " << usage.memory << " Mb.";
    return true;
}

void FixMemoryConsumption(const std::string& name, const std::string& installFolder, int32_t total,
                          int32_t threshold) {
    const std::vector<ProcessMemoryUsage> instances = GetMemoryConsumption(name, installFolder);
    for (const ProcessMemoryUsage& usage : instances) {
        bool isMainNginx = false;
        if (name == kNginxExecutable) {
            isMainNginx = true;
            for (const ProcessMemoryUsage& other : instances) {
                if (other.processId == usage.parentProcessId) isMainNginx = false;
            }
        }
        if (!TooMuchMemoryUsed(usage, total, threshold)) continue;
        if (isMainNginx) {
            MemoryTestRecord(LogLevel::Log, "FixMemoryConsumption") << "Found main nginx process. Trying to kill gracefully...";
            StopNginx(fs::path(usage.executablePath).parent_path().string());
            MemoryTestRecord(LogLevel::Log, "FixMemoryConsumption") << "Waiting for a while...";
            usage.process->Wait(Fraction(kGracefulStopWaitMs, 1000));
            if (!usage.process->IsRunning()) continue;
            MemoryTestRecord(LogLevel::Log, "FixMemoryConsumption") << "Process is still running...";
        }
        MemoryTestRecord(LogLevel::Debug, "FixMemoryConsumption") << "Trying to kill process '" << name << "'";
        // The program's TERM reaches only processes that serve its signal
        // endpoint; KILL then ends the process whatever it is.
        SignalSupport::SendSignalThroughPipe(usage.processId, Signal::TERM);
        GetClock().SleepFor(kTermToKillWaitMs);
        usage.process->Kill();
        MemoryTestRecord(LogLevel::Debug, "FixMemoryConsumption") << "Process '" << name << "' killed";
    }
}

}  // namespace

void StopNginx(const std::string& nginxFolder) {
    const std::string executable = (fs::path(nginxFolder) / kNginxExecutable).string();
    MemoryTestRecord(LogLevel::Debug, "StopNginx") << "nginx executable: " << executable;
    ProcessStartInfo request;
    request.SetWorkingDirectory(nginxFolder);
    // Debian's nginx has a built-in configuration path: name the
    // installation's own, or the system's nginx would be stopped.
    for (const std::string& argument :
         {executable, std::string("-p"), nginxFolder, std::string("-c"),
          (fs::path(nginxFolder) / "conf" / "nginx.conf").string(), std::string("-s"), std::string("stop")}) {
        request.AddArgument(argument);
    }
    MemoryTestRecord(LogLevel::Log, "StopNginx") << "Stopping nginx...";
    try {
        ProcessManager manager;
        const std::shared_ptr<IProcess> process = manager.StartProcess(request);
        process->WaitForExit();
        const int32_t code = process->GetExitCode();
        if (code != 0) {
            MemoryTestRecord(LogLevel::Warning, "StopNginx")
                << "Failed to stop nginx: \"" << executable << "\" exited with code " << code;
        }
    } catch (const Exception& failure) {
        MemoryTestRecord(LogLevel::Warning, "StopNginx") << "Failed to stop nginx: " << failure.what();
    }
}

void TestNginxMemoryUsage(const std::string& installFolder, int32_t threshold) {
    const int32_t total = static_cast<int32_t>(platform::TotalPhysicalMemoryBytes() >> 20);
    if (total <= 0) throw Exception("Failed to read the size of the physical memory", 101);
    for (const char* name : kWatchedProcessNames) FixMemoryConsumption(name, installFolder, total, threshold);
}
