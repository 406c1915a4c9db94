#include "core/util/PosixProcessManager.h"

#include <vector>

#include "base/Exception.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/PosixProcess.h"
#include "platform/ProcessControl.h"
#include "platform/ProcessList.h"
#include "platform/ProcessSpawn.h"

namespace {

[[noreturn]] void ThrowProcessSetupFailure(const std::string& text, int error) {
    ThrowException101(MessageStream() << text << ": " << platform::DescribeErrno(error));
}

bool AsAnotherUser(const ProcessCredentials& credentials) {
    return !credentials.fullUser.empty() && !credentials.password.empty();
}

bool InAnotherSession(const ProcessStartInfo& request) {
    return request.sessionId.has_value() &&
           *request.sessionId != static_cast<uint32_t>(platform::CurrentSessionId());
}

// The two ends of one redirected stream; both invalid when not redirected.
struct Redirection {
    platform::UniqueDescriptor readEnd;
    platform::UniqueDescriptor writeEnd;
};

Redirection SetUpStreamRedirection(const ProcessStartInfo& request, uint32_t flag) {
    Redirection redirection;
    if ((request.redirectionMask & flag) == 0) {
        return redirection;
    }
    const auto file = request.redirectionFiles.find(flag);
    if (file == request.redirectionFiles.end()) {
        const int error = platform::CreatePipePair(redirection.readEnd, redirection.writeEnd);
        if (error != 0) {
            ThrowProcessSetupFailure("Unable to setup pipe", error);
        }
        return redirection;
    }
    int error = platform::OpenFileForAppend(file->second, redirection.writeEnd);
    if (error != 0) {
        ThrowProcessSetupFailure("Unable to setup pipe (file, write)", error);
    }
    long long size = 0;
    error = platform::DescriptorFileSize(redirection.writeEnd.Get(), size);
    if (error != 0) {
        ThrowProcessSetupFailure("Unable to setup pipe (file, write, seek)", error);
    }
    error = platform::OpenFileForRead(file->second, redirection.readEnd);
    if (error != 0) {
        ThrowProcessSetupFailure("Unable to setup pipe (file, read)", error);
    }
    // The child's input is the whole file. For output and error the parent
    // reads what the child appends, not what the file held before.
    error = platform::SeekDescriptor(redirection.readEnd.Get(),
                                     flag == ProcessStreamFlag::Input ? 0 : size);
    if (error != 0) {
        ThrowProcessSetupFailure("Unable to setup pipe (file, read)", error);
    }
    return redirection;
}

class ProcessListIterator : public IForwardIterator<ProcessInfo> {
public:
    explicit ProcessListIterator(std::vector<platform::ProcessEntry> entries)
        : m_entries(std::move(entries)) {}

    bool Next(ProcessInfo& item) override {
        if (m_next >= m_entries.size()) {
            return false;
        }
        const platform::ProcessEntry& entry = m_entries[m_next++];
        item.processId = entry.processId;
        item.parentProcessId = entry.parentProcessId;
        item.executableName = entry.executableName;
        return true;
    }

private:
    std::vector<platform::ProcessEntry> m_entries;
    size_t m_next = 0;
};

}  // namespace

bool PosixProcessManager::CanStartProcess(const ProcessStartInfo& request) {
    return !AsAnotherUser(SplitProcessCredentials(request.credentials)) &&
           !InAnotherSession(request);
}

std::shared_ptr<IProcess> PosixProcessManager::StartProcess(const ProcessStartInfo& request) {
    // Refusals come first, so nothing has been made that would need undoing.
    const ProcessCredentials credentials = SplitProcessCredentials(request.credentials);
    if (AsAnotherUser(credentials)) {
        throw SpecificException<232>("Unable to login as \"" + credentials.fullUser +
                                     "\": starting a process as another user is not "
                                     "supported on this system");
    }
    if (request.sessionId.has_value()) {
        LogRecordStart(LogLevel::Log) << "Start process with custom session id "
                                      << *request.sessionId;
    }
    if (InAnotherSession(request)) {
        ThrowException101(MessageStream()
                          << "Cannot find interactive user session: starting a process in "
                             "another session ("
                          << *request.sessionId << ") is not supported on this system");
    }
    if (request.arguments.empty() || request.arguments.front().empty()) {
        ThrowException101(MessageStream() << "Unable to create process: no program given");
    }

    Redirection input = SetUpStreamRedirection(request, ProcessStreamFlag::Input);
    Redirection output = SetUpStreamRedirection(request, ProcessStreamFlag::Output);
    Redirection error = SetUpStreamRedirection(request, ProcessStreamFlag::Error);

    platform::SpawnRequest spawn;
    spawn.arguments = request.arguments;
    spawn.workingDirectory = request.workingDirectory;
    spawn.standardInput = input.readEnd.Get();
    spawn.standardOutput = output.writeEnd.Get();
    spawn.standardError = error.writeEnd.Get();
    pid_t processId = 0;
    const int spawnError = platform::SpawnProcess(spawn, processId);
    if (spawnError != 0) {
        ThrowException101(MessageStream()
                          << "Unable to create process: " << platform::DescribeErrno(spawnError)
                          << " (\"" << request.arguments.front() << "\")");
    }
    platform::UniqueDescriptor processDescriptor;
    // A child stays ours until collected, so this cannot miss it even if it
    // already ended.
    const int openError = platform::OpenProcessDescriptor(processId, processDescriptor);
    if (openError != 0) {
        ThrowProcessSetupFailure("Unable to attach to process", openError);
    }
    // The child's ends close in the parent when the redirections go.
    return std::make_shared<PosixProcess>(processId, std::move(processDescriptor),
                                          std::move(input.writeEnd), std::move(output.readEnd),
                                          std::move(error.readEnd));
}

std::shared_ptr<IProcess> PosixProcessManager::AttachToProcess(int32_t processId) {
    const pid_t id = processId == -1 ? platform::CurrentProcessId() : processId;
    platform::UniqueDescriptor processDescriptor;
    const int error = platform::OpenProcessDescriptor(id, processDescriptor);
    if (error != 0) {
        ThrowProcessSetupFailure("Unable to attach to process", error);
    }
    return std::make_shared<PosixProcess>(id, std::move(processDescriptor));
}

std::unique_ptr<IForwardIterator<ProcessInfo>> PosixProcessManager::EnumerateProcesses() {
    std::vector<platform::ProcessEntry> entries;
    const int error = platform::ListProcesses(entries);
    if (error != 0) {
        ThrowProcessSetupFailure("Unable to create processes snapshot", error);
    }
    return std::make_unique<ProcessListIterator>(std::move(entries));
}

ProcessManager::ProcessManager() : m_implementation(std::make_unique<PosixProcessManager>()) {}

ProcessManager::~ProcessManager() = default;

bool ProcessManager::CanStartProcess(const ProcessStartInfo& request) {
    return m_implementation->CanStartProcess(request);
}

std::shared_ptr<IProcess> ProcessManager::StartProcess(const ProcessStartInfo& request) {
    return m_implementation->StartProcess(request);
}

std::shared_ptr<IProcess> ProcessManager::AttachToProcess(int32_t processId) {
    return m_implementation->AttachToProcess(processId);
}

std::unique_ptr<IForwardIterator<ProcessInfo>> ProcessManager::EnumerateProcesses() {
    return m_implementation->EnumerateProcesses();
}
