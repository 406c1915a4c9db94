#include "core/logging/SignalSupport.h"

#include <cstring>
#include <exception>
#include <system_error>
#include <vector>

#include "core/logging/AssertionHook.h"
#include "core/logging/LogRecord.h"
#include "platform/MessageEndpoint.h"
#include "platform/Signals.h"
#include "core/util/Win32Helpers.h"
#include "platform/ProcessImage.h"

namespace {

constexpr int kTransactionTimeoutMs = 250;
constexpr size_t kRequestSize = 4;
constexpr uint8_t kAcknowledgement = 1;
// Written into the self-pipe by the hang-up handler: the terminal is gone,
// which this program treats like the console being closed.
constexpr int32_t kHangUpValue = -1;
constexpr int kNativeHangUp = 1;

const char* const kPrefix = "[Signal] ";

std::string ErrorText(int error) { return std::system_category().message(error); }

}  // namespace

std::string GetSignalPipeName(int64_t processId) {
    return "zorv-signal-support-" + std::to_string(processId);
}

SignalSupport::SignalSupport() = default;

SignalSupport::~SignalSupport() {
    DoShutdown();
    if (m_thread.joinable()) m_thread.detach();
}

SignalSupport& SignalSupport::Object() {
    // The logger is created first, so it outlives this object at exit.
    DefaultLogger();
    static SignalSupport instance;
    return instance;
}

SignalSupport& SignalSupport::Instance() {
    SignalSupport& instance = Object();
    instance.EnsureThreadStarted();
    return instance;
}

void SignalSupport::EnsureThreadStarted() {
    std::unique_lock<std::mutex> lock(m_startMutex);
    if (!m_thread.joinable()) {
        m_started = false;
        m_startFinished = false;
        m_thread = std::thread([this] { ThreadMain(); });
    }
    // The thread reports back also when it cannot serve, so this never hangs.
    m_startCondition.wait(lock, [this] { return m_startFinished; });
}

void SignalSupport::MarkStartFinished(bool started) {
    std::lock_guard<std::mutex> lock(m_startMutex);
    m_started = started;
    m_startFinished = true;
    m_startCondition.notify_all();
}

void SignalSupport::ThreadMain() {
    SetCurrentThreadName("Signal Support Thread");
    LogRecordStart(LogLevel::Debug) << kPrefix << "Entering signal thread";
    PipeLoop();
    LogRecordStart(LogLevel::Debug) << kPrefix << "Leaving signal thread";
}

void SignalSupport::PipeLoop() {
    int error = platform::OpenSelfPipe();
    if (error != 0) {
        LogRecordStart(LogLevel::Error) << kPrefix << "Unable to create pipe, leaving signal thread: ("
                                        << error << ") " << ErrorText(error);
        MarkStartFinished(false);
        return;
    }
    // A hang-up of the terminal is handled as a TERM of this process.
    platform::SetNativeDisposition(kNativeHangUp, platform::NativeDisposition::Forward, kHangUpValue);

    m_endpoint = platform::MessageEndpoint::Listen(GetSignalPipeName(platform::CurrentProcessId()), error);
    if (!m_endpoint) {
        LogRecordStart(LogLevel::Error)
            << kPrefix << "Unable to create signal endpoint, signals from other processes are lost: ("
            << error << ") " << ErrorText(error);
    }
    m_endpointListening = m_endpoint != nullptr;
    MarkStartFinished(true);

    while (true) {
        {
            std::lock_guard<std::mutex> lock(m_startMutex);
            if (m_isStopping) break;
        }
        LogRecordStart(LogLevel::Debug) << kPrefix << "Waiting for signals";
        std::vector<int> descriptors{platform::SelfPipeReadDescriptor()};
        if (m_endpoint) descriptors.push_back(m_endpoint->Descriptor());
        std::vector<bool> readable;
        error = platform::WaitReadable(descriptors, -1, readable);
        if (error != 0) {
            LogRecordStart(LogLevel::Error) << kPrefix << "Signal message pipe connect failed: ("
                                            << error << ") " << ErrorText(error);
            break;
        }
        if (readable[0]) DrainSelfPipe();
        if (readable.size() > 1 && readable[1]) ServeEndpointClient();
    }
    m_endpoint.reset();
    m_endpointListening = false;
}

void SignalSupport::DrainSelfPipe() {
    int32_t value = 0;
    while (platform::ReadFromSelfPipe(value)) {
        if (value == 0) {
            std::lock_guard<std::mutex> lock(m_startMutex);
            QUINDLE_ASSERT(m_isStopping);
        } else if (value == kHangUpValue) {
            RaiseSignal(Signal::TERM);
        } else {
            Dispatch(value, SignalToNative(value));
        }
    }
}

void SignalSupport::ServeEndpointClient() {
    int error = 0;
    std::unique_ptr<platform::MessageConnection> connection = m_endpoint->Accept(error);
    if (!connection) return;  // the client gave up before it was accepted

    platform::PeerCredentials peer;
    if (!connection->GetPeer(peer) || !platform::IsSameUserOrRoot(peer)) {
        LogRecordStart(LogLevel::Warning) << kPrefix << "Refused signal from process "
                                          << peer.processId << " of user " << peer.userId;
        return;
    }
    char request[kRequestSize + 4] = {};
    const int64_t size = connection->Receive(request, sizeof request, kTransactionTimeoutMs, error);
    if (size != static_cast<int64_t>(kRequestSize)) {
        LogRecordStart(LogLevel::Warning) << kPrefix << "Refused signal message of " << size
                                          << " bytes from process " << peer.processId;
        return;
    }
    int32_t value = 0;
    std::memcpy(&value, request, sizeof value);
    connection->Send(&kAcknowledgement, sizeof kAcknowledgement);
    // The sender is released before the callback runs, so a slow callback
    // does not make other senders time out.
    connection.reset();
    if (value == 0) {
        std::lock_guard<std::mutex> lock(m_startMutex);
        QUINDLE_ASSERT(m_isStopping);
        return;
    }
    Dispatch(value, SignalToNative(value));
}

bool SignalSupport::Dispatch(int32_t signal, int native) {
    LogRecordStart(LogLevel::Debug) << kPrefix << "Received signal " << SignalDescription(signal, native);
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(m_handlersMutex);
        const auto found = m_handlers.find(static_cast<Signal::Enum>(signal));
        if (found != m_handlers.end()) callback = found->second;
    }
    const std::string name = SignalName(signal);
    if (!callback) {
        LogRecordStart(LogLevel::Warning) << kPrefix << "No custom callback for signal " << name
                                          << " found";
        return false;
    }
    LogRecordStart(LogLevel::Debug) << kPrefix << "Calling custom callback for signal " << name;
    try {
        callback(static_cast<Signal::Enum>(signal));
    } catch (const std::exception& e) {
        LogRecordStart(LogLevel::Warning) << kPrefix << "Uncaught exception during " << name
                                          << " signal processing: " << e.what();
    } catch (...) {
        LogRecordStart(LogLevel::Warning) << kPrefix << "Unknown uncaught exception during " << name
                                          << " signal processing";
    }
    return true;
}

bool SignalSupport::DoSetHandler(Signal::Enum signal, int32_t mode, Callback callback) {
    const bool custom = mode != SignalHandlerMode::Default && mode != SignalHandlerMode::Ignore;
    if (custom && !QUINDLE_ASSERT(callback)) return false;

    std::lock_guard<std::mutex> lock(m_handlersMutex);
    const std::string name = SignalName(signal);
    const int native = SignalToNative(signal);
    LogRecordStart(LogLevel::Debug) << kPrefix << "Setting handler for signal " << name
                                    << ", native signal " << native;
    if (native != 0) {
        const platform::NativeDisposition disposition =
            mode == SignalHandlerMode::Default ? platform::NativeDisposition::Default
            : mode == SignalHandlerMode::Ignore ? platform::NativeDisposition::Ignore
                                                : platform::NativeDisposition::Forward;
        const int error = platform::SetNativeDisposition(native, disposition, signal);
        if (error != 0) {
            LogRecordStart(LogLevel::Error) << kPrefix << "Unable to set native ("
                                            << SignalHandlerModeName(mode) << ") handler for signal "
                                            << name << ": (" << error << ") " << ErrorText(error);
            return false;
        }
        LogRecordStart(LogLevel::Debug) << kPrefix << "Set up native (" << SignalHandlerModeName(mode)
                                        << ") handler for signal " << name;
    }
    if (custom) {
        LogRecordStart(LogLevel::Debug) << kPrefix << "Adding/changing custom callback for signal "
                                        << name;
        m_handlers[signal] = std::move(callback);
    } else if (m_handlers.erase(signal) > 0) {
        LogRecordStart(LogLevel::Debug) << kPrefix << "Removing custom callback for signal " << name;
    }
    return true;
}

void SignalSupport::DoShutdown() {
    {
        std::lock_guard<std::mutex> lock(m_startMutex);
        m_isStopping = true;
    }
    if (!m_thread.joinable()) return;
    platform::WriteToSelfPipe(0);
    if (std::this_thread::get_id() == m_thread.get_id()) {
        QUINDLE_ASSERT_TEXT("!\"DEADLOCK: Signal thread shutdown requested while handling a signal!\"");
        return;
    }
    m_thread.join();
}

bool SignalSupport::SetCustomHandler(Signal::Enum signal, Callback callback) {
    return SetHandler(signal, SignalHandlerMode::Custom, std::move(callback));
}

bool SignalSupport::IgnoreSignal(Signal::Enum signal) {
    return SetHandler(signal, SignalHandlerMode::Ignore, Callback());
}

bool SignalSupport::SetHandler(Signal::Enum signal, int32_t mode, Callback callback) {
    return Instance().DoSetHandler(signal, mode, std::move(callback));
}

bool SignalSupport::RaiseSignal(Signal::Enum signal) {
    SignalSupport& support = Instance();
    const int native = SignalToNative(signal);
    if (native != 0) return platform::RaiseNativeSignal(native) == 0;
    {
        std::lock_guard<std::mutex> lock(support.m_startMutex);
        if (!support.m_started) return false;
    }
    // Only the signal thread reads the self-pipe, so this also works when
    // the signal thread raises a signal itself.
    return platform::WriteToSelfPipe(signal);
}

bool SignalSupport::SendSignal(int64_t processId, Signal::Enum signal) {
    if (processId <= 0) return false;
    if (signal == Signal::KILL) {
        // The system's KILL: the process ends as killed, never as a success.
        return platform::KillProcess(processId) == 0;
    }
    if (processId == platform::CurrentProcessId()) return RaiseSignal(signal);
    return SendSignalThroughPipe(processId, signal);
}

bool SignalSupport::SendSignalThroughPipe(int64_t processId, Signal::Enum signal) {
    Instance();
    const int32_t value = signal;
    uint8_t answer = 0;
    int error = 0;
    const int64_t size = platform::MessageTransaction(GetSignalPipeName(processId), &value,
                                                      sizeof value, &answer, sizeof answer,
                                                      kTransactionTimeoutMs, error);
    return size == 1 && answer != 0;
}

void SignalSupport::Shutdown() { Object().DoShutdown(); }

bool SignalSupport::IsEndpointListening() { return Instance().m_endpointListening; }
