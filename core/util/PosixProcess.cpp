#include "core/util/PosixProcess.h"

#include <boost/numeric/conversion/cast.hpp>
#include <csignal>

#include "base/Exception.h"
#include "core/logging/AssertionHook.h"
#include "core/logging/LogLevel.h"
#include "core/logging/LogRecord.h"
#include "core/util/ProcessStateCenter.h"
#include "platform/ProcessControl.h"
#include "platform/ProcessList.h"

namespace {

constexpr int32_t kSignalKill = 7;
constexpr int32_t kSignalTerm = 11;

[[noreturn]] void ThrowSystemFailure(const char* text, int error) {
    ThrowException101(MessageStream() << text << ": " << platform::DescribeErrno(error));
}

}  // namespace

int NativeSignalOfProcessSignal(int32_t signal) {
    // Indexed by the program's signal list (0 = unknown).
    static const int kNative[] = {0,       SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGABRT, SIGFPE,
                                  SIGKILL, SIGBUS,  SIGSEGV, SIGPIPE, SIGTERM, SIGCHLD, SIGUSR1};
    if (signal < 0 || signal >= static_cast<int32_t>(sizeof kNative / sizeof kNative[0])) {
        return 0;
    }
    return kNative[signal];
}

long long WaitLimitToMilliseconds(const Fraction& limit) {
    // 128-bit arithmetic: the unlimited value times anything overflows 64 bits.
    using Wide = __int128;
    const Wide numerator = limit.Numerator();
    const Wide denominator = limit.Denominator();
    if (numerator == Wide(9223372036854775807LL) * denominator) {
        return -1;
    }
    const Wide milliseconds = numerator * 1000 / denominator;
    if (milliseconds < 0) {
        throw boost::numeric::negative_overflow();
    }
    if (milliseconds > Wide(4294967295LL)) {
        throw boost::numeric::positive_overflow();
    }
    return static_cast<long long>(milliseconds);
}

PosixProcess::PosixProcess(pid_t processId, platform::UniqueDescriptor processDescriptor,
                           platform::UniqueDescriptor input, platform::UniqueDescriptor output,
                           platform::UniqueDescriptor error)
    : m_processId(processId),
      m_processDescriptor(std::move(processDescriptor)),
      m_isChild(true),
      m_input("input", std::move(input), true),
      m_output("output", std::move(output), false),
      m_error("error", std::move(error), false) {
    Register();
}

PosixProcess::PosixProcess(pid_t processId, platform::UniqueDescriptor processDescriptor)
    : m_processId(processId),
      m_processDescriptor(std::move(processDescriptor)),
      m_isChild(false),
      m_input("input"),
      m_output("output"),
      m_error("error") {
    Register();
}

void PosixProcess::Register() {
    QUINDLE_ASSERT(m_processDescriptor.IsValid());
    QUINDLE_ASSERT(m_processId > 0);
    GetLocalProcessStateCenter().RegisterProcess(static_cast<int32_t>(m_processId),
                                                 m_processDescriptor.Get());
}

PosixProcess::~PosixProcess() {
    GetLocalProcessStateCenter().UnregisterProcess(static_cast<int32_t>(m_processId));
    // A child that already ended is collected so it leaves no zombie; one
    // that still runs is left alone.
    if (m_isChild) {
        HasEnded();
    }
}

std::ostream& PosixProcess::GetInputStream() { return m_input.Writer(); }

std::istream& PosixProcess::GetOutputStream() { return m_output.Reader(); }

std::istream& PosixProcess::GetErrorStream() { return m_error.Reader(); }

std::string PosixProcess::GetExecutablePath() const {
    std::string path;
    const int error = platform::ProcessExecutablePath(m_processId, path);
    if (error != 0) {
        ThrowSystemFailure("Unable to get path to process executable", error);
    }
    return path;
}

bool PosixProcess::HasEnded() const {
    std::lock_guard<std::mutex> lock(m_exitMutex);
    if (m_exited) {
        return true;
    }
    if (m_isChild) {
        bool ended = false;
        int32_t code = -1;
        const int error = platform::CollectChildExit(m_processDescriptor.Get(), ended, code);
        if (error == 0) {
            m_exited = ended;
            m_exitCode = code;
            return ended;
        }
        // Collected elsewhere (for instance with SIGCHLD ignored): only
        // the descriptor can tell, the status is lost.
    }
    bool ended = false;
    const int error = platform::WaitForProcessDescriptor(m_processDescriptor.Get(), 0, ended);
    if (error != 0) {
        LogRecordStart(LogLevel::Warning) << "Unable to query state of process #" << m_processId
                                          << ": " << platform::DescribeErrno(error);
        return true;
    }
    m_exited = ended;
    return ended;
}

bool PosixProcess::IsRunning() const { return !HasEnded(); }

int32_t PosixProcess::GetExitCode() const {
    if (!HasEnded()) {
        return kProcessStillActive;
    }
    std::lock_guard<std::mutex> lock(m_exitMutex);
    if (m_exitCode == -1) {
        LogRecordStart(LogLevel::Warning)
            << "Exit code of process #" << m_processId
            << " is not available: it is not a child of this process.";
    }
    return m_exitCode;
}

uint32_t PosixProcess::GetProcessId() const { return static_cast<uint32_t>(m_processId); }

bool PosixProcess::Wait(const Fraction& limit) {
    if (!IsRunning()) {
        return true;
    }
    const long long milliseconds = WaitLimitToMilliseconds(limit);
    bool ended = false;
    const int error =
        platform::WaitForProcessDescriptor(m_processDescriptor.Get(), milliseconds, ended);
    if (error != 0) {
        // A failed wait says nothing about the process: it is not "ended".
        ThrowSystemFailure("Unable to wait for process", error);
    }
    return ended;
}

void PosixProcess::WaitForExit() { Wait(UnlimitedProcessWait()); }

bool PosixProcess::SendSignal(int32_t signal) {
    const int native = NativeSignalOfProcessSignal(signal);
    if (native == 0) {
        return false;
    }
    return platform::SendSignalToDescriptor(m_processDescriptor.Get(), native) == 0;
}

bool PosixProcess::Terminate() { return SendSignal(kSignalTerm); }

bool PosixProcess::Kill() { return SendSignal(kSignalKill); }

size_t PosixProcess::ReadMemory(uint64_t address, size_t size, void* buffer) const {
    size_t bytesRead = 0;
    const int error = platform::ReadProcessMemory(m_processId, address, size, buffer, bytesRead);
    if (error != 0) {
        ThrowSystemFailure("Failed to read process memory", error);
    }
    return bytesRead;
}

uint64_t PosixProcess::GetWorkingSetSize() const {
    uint64_t bytes = 0;
    const int error = platform::ProcessResidentBytes(m_processId, bytes);
    if (error != 0) {
        ThrowSystemFailure("Unable to get process memory information", error);
    }
    return bytes;
}
